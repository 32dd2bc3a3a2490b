#pragma once
// Finding a loaded window and placing one.
#include <QString>

class QWidget;
class cInifile;

// The first top-level window whose objectName equals the name, letter case
// ignored; nullptr when none is loaded.
QWidget* GetFormNamed(const QString& pstrFormName);
// True when such a window is loaded.
bool IsFormLoaded(const QString& pstrFormName);
// Middle of the screen the window is on; its size stays.
void CenterForm(QWidget& pForm);

// The window's state and place (twips) under the INI object's current
// section: "Maximised" 1 or 0, then, when not maximised, "Left", "Top",
// "Width" and "Height". A minimised window writes nothing.
void SaveFormPosition(cInifile& pIni, QWidget& pForm);
// Restores what SaveFormPosition stored: missing keys keep the window's own
// values, sizes not below the minimums (twips), the window kept 4 pixels
// inside the screen; "Maximised" other than 0 maximises it.
void LoadFormPosition(cInifile& pIni, QWidget& pForm, qint32 plngMinWidth, qint32 plngMinHeight);

// The window's place, size and maximised state in the settings store under the
// value name ("left,top,width,height,maximised"); a maximised or minimised
// window keeps its normal place.
void SaveWindowPlacement(const QWidget& pForm, const QString& pstrValueName);
// Puts the window where SaveWindowPlacement left it: never smaller than it is
// now, never larger than the screen it lands on, and on a screen. False when
// nothing readable was kept (the window is left as it is).
bool RestoreWindowPlacement(QWidget& pForm, const QString& pstrValueName);
