#pragma once
// Finding a loaded window and placing one.
#include <QString>

class QWidget;

// The first top-level window whose objectName equals the name, letter case
// ignored; nullptr when none is loaded.
QWidget* GetFormNamed(const QString& pstrFormName);
// Middle of the screen the window is on; its size stays.
void CenterForm(QWidget& pForm);
