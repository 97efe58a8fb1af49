// Fuzzing entry of the property-list reader (a damaged state or cache file):
// whatever it reads, the writer writes as a binary list that reads back.
#include "PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bool ok = false;
    const Value value = PropertyList::read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), &ok);
    if (!ok)
        return 0;
    const QByteArray binary = PropertyList::writeBinary(value);
    if (binary.isEmpty())
        return 0;  // nothing storable (a null root)
    bool again = false;
    PropertyList::read(binary, &again);
    if (!again)
        __builtin_trap();
    return 0;
}
