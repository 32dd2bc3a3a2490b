#include "sqlserver/mdlQueryCode_Run.h"

#include "sqlserver/mdlData.h"

qint32 RunCatalogQuery(const AdoConnectionPtr& pcnConnection, const ServerRecord& p_Serv, const QString& pstrDbName,
                       const QString& pstrSQL, AdoRecordsetPtr& prsOut, qint32* plngErrNum, QString* pstrErrDesc) {
  if (pcnConnection) return GetAdoRS_FAST(pcnConnection, 1, pstrSQL, prsOut);
  return GetAdoRS(p_Serv, 1, pstrSQL, prsOut, pstrDbName, {}, plngErrNum, pstrErrDesc);
}
