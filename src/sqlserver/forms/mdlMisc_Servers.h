#pragma once
// Filling server combos and lists with the registered server names.
#include <QString>
#include <QtGlobal>

class CodeJockCombo;
class QListWidget;

// Refills the combo with the registered names (list reloaded first) under the
// tag "OFF" and selects the last entry whose name equals pstrServerName in
// upper case, else the entry at plngListIndex (0-based). Without servers the
// combo stays empty with the tag "".
void LoadServersToComboBox(CodeJockCombo& pCombo, qint32 plngListIndex, const QString& pstrServerName);

// Adds the registered names in list order; nothing without servers.
void LoadServersToList(QListWidget& pList);
