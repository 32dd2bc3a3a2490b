#pragma once
// Questions about the system and the user. Only the members with a meaning
// here are kept; the Windows-only ones (beep and screen-saver switches,
// hardware profile, setup-registry names, system and Windows folders, screen
// colours and work area) have no counterpart and nothing asks for them.
#include <QString>
#include <QtGlobal>

class COSInfo {
 public:
  QString ComputerName() const;
  // "{" data1 "-" data2 "-" data3 "-" then the eight last bytes, all in
  // upper-case hexadecimal without leading zeros, "}".
  QString GUID() const;
  QString Language() const;       // English name of the user's language
  QString OSAdditional() const;   // the distribution's name and release
  qint32 OSBuild() const;         // kernel version: third number, masked to 15 bits
  qint32 OSMajorVersion() const;  // kernel version: first number
  qint32 OSMinorVersion() const;  // kernel version: second number
  // A name in the temporary folder: up to three characters of the prefix,
  // "1.TMP". No file is created.
  QString TempFile(const QString& prefix) const;
  QString TempPath() const;  // ends with the path separator
  QString UserName() const;
};

// The system's temporary folder, ending with the path separator.
QString GetTempFolder();
