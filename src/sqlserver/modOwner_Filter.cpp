#include "sqlserver/modOwner_Filter.h"

#include "core/mdlLog.h"
#include "platform/ado/AdoError.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/modObjects.h"
#include "sqlserver/modOwner.h"

#include <QHash>

void FilterByOwner(ServerRecord& p_Serv, OwnerFilterList& ppvlList, qint32 penmObjectType, const QString& pstrDbName,
                   const QString& pstrOwner, qint32 penmServerIndex, bool pblnRestorePointer) {
  try {
    qint32 count = 0;
    LoadObjects(p_Serv, ppvlList, penmObjectType, pstrDbName, true, QString(), penmServerIndex, pblnRestorePointer,
                false, count);
    if (pstrOwner != QLatin1String("All Owners")) {
      QHash<qint32, QString> owners;
      GetOwnersById(p_Serv, pstrDbName, penmObjectType, owners);
      const QList<qint32> ids = ppvlList.RowIds();
      QList<qint32> keep;
      for (qint32 row = 0; row < ids.size(); ++row) {
        const auto it = owners.constFind(ids[row]);
        if (it != owners.constEnd() && *it == pstrOwner) keep << row;
      }
      ppvlList.KeepRows(keep);
    }
    ppvlList.ShowDefinition(p_Serv, penmObjectType, pstrDbName, 0, penmServerIndex, pblnRestorePointer);
  } catch (const AdoError& e) {
    LogError(e.number, e.description, QStringLiteral("modOwner"), QStringLiteral("FilterByOwner"),
             QStringLiteral("pstrOwner = ") + pstrOwner);
  }
  YieldToEvents();
}
