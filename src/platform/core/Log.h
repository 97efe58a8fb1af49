// Log: plain diagnostic lines (no levels), to standard error or a test sink.
#pragma once

#include <QString>

#include <functional>

namespace Log {
void line(const QString& text);
// Replaces the output for tests; an empty function restores standard error.
void setSink(std::function<void(const QString&)> sink);
}

// "%@" placeholders replaced literally, in order (never a printf-style call).
QString fillTemplate(const QString& templ, std::initializer_list<QString> args);
