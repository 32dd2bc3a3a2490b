#pragma once
// The three plain INI procedures (per-table data-comparison settings).
#include <QString>
#include <QtGlobal>
#include <optional>

// The key's whole-number value, or pintDefault when the key is missing. The
// result is 16-bit: a stored number outside -32768..32767 shows the overflow
// message (through MsgBox, so JSON runs stay silent) and gives 0.
qint16 INIGetSettingInteger(const QString& pstrSection, const QString& pstrKey, const QString& pstrIniFile,
                            qint32 pintDefault);

// The key's text, at most 255 characters; "" when the file, section or key is missing.
QString INIGetSettingString(const QString& pstrSection, const QString& pstrKey, const QString& pstrIniFile);

// Writes the value under the key, creating section and file when missing; an
// absent value (std::nullopt) removes the key. True when the write succeeded.
bool INIWriteSetting(const QString& pstrSection, const QString& pstrKey, const std::optional<QString>& pvarValue,
                     const QString& pstrIniFile);
