#pragma once
// Installed font families and the plain font of simple windows.
#include <QString>
#include <QStringList>

class QWidget;

// True when the face "Segoe UI" is installed (GetDefaultFonts); nothing reads it.
extern bool gblnSegoeUI;

// The face names of all installed font families; with none at all the array
// keeps one empty element.
void GetFonts(QStringList& parrFonts);
// True when an installed family's face name equals the name without regard to case.
bool FontExists(const QString& pstrFontName);
void GetDefaultFonts();

// Gives the window and its plain controls (labels, edits, combo boxes, buttons,
// check and radio boxes, list boxes, group boxes, progress bars, and any
// widget with the dynamic property "maintainFont" set) one font, "MS Sans
// Serif" 8 pt; grids, lists with columns, editors and pictures keep theirs.
void MaintainFonts_Gen(QWidget* frm);
