// Digits: what a character is worth as a decimal or hex digit, for the
// hand-written scanners (JSON text, HTTP chunk sizes).
#pragma once

constexpr bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// 0 to 15; -1 for a character that is no hex digit.
constexpr int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
