// Log: plain diagnostic lines (no levels), to standard error or a test sink.
#pragma once

#include <QString>

#include <functional>

namespace Log {
void line(const QString& text);
// The line only the first time this very text is logged in the run (a
// stand-in saying that a part is not there yet).
void once(const QString& text);
// Tests: every text may be logged once more.
void forgetOnce();
// Replaces the output for tests; an empty function restores standard error.
void setSink(std::function<void(const QString&)> sink);
}

// "%@" placeholders replaced literally, in order (never a printf-style call).
QString fillTemplate(const QString& templ, std::initializer_list<QString> args);
