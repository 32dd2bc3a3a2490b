#pragma once
#include <QString>

class QWidget;

// Lets the user pick a folder, starting at `initialFolder`. The chosen
// folder's path, or "" when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& initialFolder);
