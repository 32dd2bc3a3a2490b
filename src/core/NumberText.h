#pragma once
// Number reading shared by the text helpers: what the classic numeric
// conversions accept, without their run-time errors.
#include <QString>
#include <QtGlobal>
#include <optional>

// The trimmed text as a number (C rules, then the user's locale; thousands
// separators accepted); nothing when it is not numeric.
std::optional<double> parseNumber(const QString& text);

// The number rounded to a whole 32-bit number, halves to even; nothing when it
// does not fit.
std::optional<qint32> roundToLong(double value);
