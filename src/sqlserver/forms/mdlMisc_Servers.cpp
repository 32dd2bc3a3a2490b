#include "sqlserver/forms/mdlMisc_Servers.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/widgets/CodeJockCombo.h"

#include <QListWidget>
#include <QStringList>

namespace {

QStringList ServerNames() {
  QStringList names;
  names.reserve(gServers.size());
  for (const ServerRecord& s : gServers) names << s.strName;
  return names;
}

}  // namespace

void LoadServersToComboBox(CodeJockCombo& pCombo, qint32 plngListIndex, const QString& pstrServerName) {
  const QString oldTag = pCombo.tag();
  pCombo.setTag(QStringLiteral("OFF"));
  pCombo.clear();
  const QString name = pstrServerName.toUpper();
  if (GetServersCount() < 1) {
    pCombo.setTag(QString());
    return;
  }
  const QStringList names = ServerNames();
  pCombo.setItems(names);
  qint32 index = plngListIndex;
  if (!name.isEmpty()) {
    for (qint32 i = 0; i < names.size(); ++i) {
      if (names.at(i).toUpper() == name) index = i;
    }
  }
  if (index < -1 || index >= names.size()) {
    // The control kit refuses such an index; the combo keeps no selection.
    LogError(380, QStringLiteral("Invalid property value"), QStringLiteral("mdlMisc"),
             QStringLiteral("LoadServersToComboBox"), QStringLiteral("plngListIndex = ") + QString::number(plngListIndex));
    index = -1;
  }
  pCombo.setCurrentIndex(index);
  pCombo.setTag(oldTag);
}

void LoadServersToList(QListWidget& pList) {
  if (GetServersCount() < 1) return;
  pList.addItems(ServerNames());
}
