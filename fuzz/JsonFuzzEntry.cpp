// Fuzzing entry of the JSON reader: whatever it accepts, the writer writes,
// and that text reads back to the same text.
#include "Json.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Json::ParseResult parsed = Json::parse(reinterpret_cast<const char*>(data), qsizetype(size));
    if (!parsed.ok)
        return 0;
    const QByteArray written = Json::write(parsed.value);
    const Json::ParseResult again = Json::parse(written);
    if (!again.ok || Json::write(again.value) != written)
        __builtin_trap();
    return 0;
}
