// ZVSlimProtoCodec: the second SlimProto client's packets as dictionaries
// keyed by field name. Encoders turn an outgoing packet into a frame body,
// decoders turn an incoming frame (opcode and body) into a packet; both are
// found by opcode in one table each. Every field a decoder reads is checked
// against the frame's length: a frame too short for its fields is malformed.
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QString>

namespace ZVSlimProtoCodec {

// Raw bytes inside a packet ("data", "header", "headers") are held as text
// of one Latin-1 character per byte, so that they survive as a Value.
QString bytesText(const QByteArray& bytes);
QByteArray textBytes(const Value& text);

enum class Outcome {
    Done,       // encoded or decoded
    NoCodec,    // no codec for the opcode (or it gives nothing): the bytes travel as "data"
    Malformed,  // a frame too short for its fields, or a packet missing what its encoder needs
};

struct Encoded {
    Outcome outcome = Outcome::NoCodec;
    QByteArray body;
};
// The body of a packet to the server; "HELO" also takes the capabilities.
Encoded encode(const QString& opcode, const Dict& packet, const Dict& capabilities = Dict::null());

struct Decoded {
    Outcome outcome = Outcome::NoCodec;
    Dict packet = Dict::null();
};
// A frame from the server: its 4-character opcode first, then the body.
Decoded decode(const QByteArray& frame);

// The frame of a packet to the server: opcode, 4-byte big-endian body length, body.
QByteArray clientFrame(const QString& opcode, const QByteArray& body);

}  // namespace ZVSlimProtoCodec
