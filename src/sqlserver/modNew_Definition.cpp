#include "sqlserver/modNew_Definition.h"

#include "sqlserver/RunnerSupport.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modNew.h"
#include "sqlserver/modObjectTypes.h"
#include "sqlserver/modPermissions.h"

QString GetDefinitionText(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName,
                          const QString& pstrName, qint32 plngObjId, qint32 penmServerIndex, bool& pblnKnownType) {
  pblnKnownType = true;
  switch (penmObjectType) {
    case otProcedure:
    case otFunction:
    case otView:
    case otTrigger:
      return GetProcedure(p_Serv, pstrName, pstrDbName, penmObjectType, plngObjId);
    case otTable: {
      qint32 ignored = 0;
      QString text = GetTableText(p_Serv, pstrName, pstrDbName, false, ignored, plngObjId, QString(), false, QString(),
                                  false);
      const QString keys = GetAllForeignKeysTextForTable(p_Serv, pstrName, pstrDbName, plngObjId);
      if (!keys.isEmpty()) text += kCrLf + kCrLf + keys;
      return text;
    }
    case otRelationship:
      return GetForeignKeyText(p_Serv, pstrName, pstrDbName, plngObjId);
    case otConstraint:
      return GetConstraintText(p_Serv, pstrName, pstrDbName, plngObjId);
    case otPermission:
      return GetPermissionText(penmServerIndex, plngObjId);
    default:
      pblnKnownType = false;
      return QString();
  }
}
