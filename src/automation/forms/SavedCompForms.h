#pragma once
// Pieces the two saved-comparison windows share: the list of saved names and
// the help topic they open.
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QListView;
class QWidget;

inline constexpr qint32 kSavedCompHelpTopic = 250;

// A single-selection list of the saved comparisons' names.
QListView* MakeSavedCompList(QWidget* parent, const char* name);
// Fills it with the names in one reset, nothing selected.
void SetSavedCompNames(QListView& list, const QStringList& names);
// The selected name, or an empty text.
QString SelectedSavedCompName(const QListView& list);
// The window's keys come before the list's: Enter (and Delete when asked)
// pressed in the list go to the window.
void PassListKeysToWindow(QListView& list, QWidget& window, bool withDelete);
