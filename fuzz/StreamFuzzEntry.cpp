// Fuzzing entry of the stream parser: the first byte chooses how the rest is
// cut into reads (0: all at once), the rest is what the server sent.
#include "FuzzInput.h"
#include "StreamParser.h"
#include "DictionaryZorvo.h"

#include <cstddef>
#include <cstdint>

namespace {
struct Sink final : StreamParser::Sink {
    StreamParser* parser = nullptr;
    uint64_t touched = 0;

    StreamParser::Verdict replyHeader(const HttpResponseHeader& header) override
    {
        touched += uint64_t(header.value("Server").size() + header.value("WWW-Authenticate").size());
        const int status = header.statusCode();
        return status == 401 || status == 407 ? StreamParser::Verdict::Stop : StreamParser::Verdict::Continue;
    }
    void message(const Dict& message) override
    {
        // What the dispatch reads of every message.
        touched += uint64_t(stringForKey(message, QStringLiteral("channel")).size());
        touched += uint64_t(intNumForKey(message, QStringLiteral("id")).toInt());
        touched += uint64_t(dictionaryForKey(message, QStringLiteral("advice")).size());
        if (stringForKey(message, QStringLiteral("error")) == QLatin1String("forced reconnect"))
            parser->clear();
    }
};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput::quietLog();
    if (size == 0)
        return 0;
    const size_t slice = FuzzInput::sliceSize(data, size);
    StreamParser parser;
    Sink sink;
    sink.parser = &parser;
    for (size_t i = 1; i < size; i += slice) {
        const size_t n = std::min(slice, size - i);
        parser.append(reinterpret_cast<const char*>(data + i), qsizetype(n));
        parser.process(sink);
    }
    parser.finish(sink);
    return 0;
}
