// PropertyList: Value to binary property lists and back (any form is read).
#pragma once

#include "Value.h"

#include <QByteArray>
#include <QString>

namespace PropertyList {
// Nulls cannot be stored: they are left out of dictionaries and lists, and
// *droppedNulls counts them so that callers can log it.
QByteArray writeBinary(const Value& value, int* droppedNulls = nullptr);
// Reads binary, XML or JSON-form property lists; ok is false on damaged input.
Value read(const QByteArray& bytes, bool* ok = nullptr);
}
