#pragma once
// The one place where the Windows folders the program knows map to this
// platform's locations. Everything derives from HOME / XDG_* (through
// QStandardPaths), so tests point HOME at a temporary folder.
#include <QString>

inline constexpr int CSIDL_PERSONAL = 5;          // personal Documents folder
inline constexpr int CSIDL_COMMON_DOCUMENTS = 46;  // shared documents (log, scripts)

// The separator the program appends where paths "end with a backslash".
QChar PathSeparator();

// Path of a known folder id, without a trailing separator; empty when the id
// is unknown or the location cannot be determined.
QString SpecialFolderPath(int csidl);

// Folder of the running program file, without a trailing separator.
QString ProgramFolder();

// Per-user folder of the program's own stores (settings store, data-protection
// key); created on demand by the stores themselves.
QString ProgramConfigFolder();
