// Fuzzing entry of the HTTP response-header parser: the input is what a
// server sent before (and after) its empty line. Besides not crashing, the
// parser must agree with itself on a growing buffer, as the stream feeds it.
#include "HttpMessage.h"

#include <cstddef>
#include <cstdint>

namespace {
void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    HttpResponseHeader header;
    const HttpResponseHeader::Result result = header.parse(bytes, qsizetype(size));
    if (result != HttpResponseHeader::Result::Complete) {
        // Fewer bytes never make a whole header out of an unfinished one.
        if (size > 0) {
            HttpResponseHeader shorter;
            check(shorter.parse(bytes, qsizetype(size) - 1) != HttpResponseHeader::Result::Complete);
        }
        return 0;
    }
    const qsizetype length = header.headerLength();
    check(length > 0 && length <= qsizetype(size) && length <= HttpResponseHeader::kMaxHeaderBytes);
    check(header.statusCode() >= 100 && header.statusCode() <= 999);
    for (const auto& field : header.fields()) {
        check(!field.first.isEmpty());
        check(header.hasField(field.first));
    }
    (void)header.isChunked();
    if (const auto n = header.contentLength())
        check(*n >= 0);
    // The header alone reads the same.
    HttpResponseHeader exact;
    check(exact.parse(bytes, length) == HttpResponseHeader::Result::Complete);
    check(exact.headerLength() == length && exact.fields() == header.fields() && exact.statusCode() == header.statusCode());
    return 0;
}
