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
