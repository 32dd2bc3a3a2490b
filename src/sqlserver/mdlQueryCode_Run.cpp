#include "sqlserver/mdlQueryCode_Run.h"

#include "sqlserver/mdlData.h"

qint32 RunCatalogQuery(const AdoConnectionPtr& pcnConnection, const ServerRecord& p_Serv, const QString& pstrDbName,
                       const QString& pstrSQL, AdoRecordsetPtr& prsOut, qint32* plngErrNum, QString* pstrErrDesc) {
  if (pcnConnection) {
    // A caller that takes the failure reports it itself.
    if (!plngErrNum && !pstrErrDesc) return GetAdoRS_FAST(pcnConnection, 1, pstrSQL, prsOut);
    QString description;
    const qint32 ran = GetAdoRS_FAST(pcnConnection, 1, pstrSQL, prsOut, &description, plngErrNum);
    if (pstrErrDesc) *pstrErrDesc = description;
    return ran;
  }
  return GetAdoRS(p_Serv, 1, pstrSQL, prsOut, pstrDbName, {}, plngErrNum, pstrErrDesc);
}
