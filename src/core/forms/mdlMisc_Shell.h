#pragma once
#include <QString>

class QWidget;

// Opens a web address in the default browser. Without `noTag` the program's
// source tag "?src=qvx#" is appended. A failed launch shows "Error on
// launching URL: " and the code, and the program goes on.
void OpenURL(QWidget* owner, const QString& address, bool noTag);
