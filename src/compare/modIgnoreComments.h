#pragma once
#include <QString>

// The text without its comments. "--" runs to the end of its line, "/*" to the
// first "*/" (or to the end of the text); neither starts a comment inside a
// string literal ('...'), a quoted identifier ("...") or a bracketed
// identifier ([...]). A text without comments comes back unchanged; otherwise
// its bare LF line breaks become CR LF first. A comment that begins a line
// takes the LF before it along; a line comment leaves the LF of its line break.
QString StripCommentsFromProc(const QString& pstrText);
