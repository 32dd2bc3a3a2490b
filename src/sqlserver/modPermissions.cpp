#include "sqlserver/modPermissions.h"

#include "core/mdlLog.h"
#include "platform/ado/AdoError.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/modArrays_Recordset.h"

QList<PermissionRecord> gt_PermissionsSource;
QList<PermissionRecord> gt_PermissionsTarget;

namespace {

const QString kModule = QStringLiteral("modPermissions");

QString TextOf(const QVariant& v) { return v.isNull() ? QString() : FieldText(v); }

}  // namespace

bool ConvertRecordsetToPermissionsArray(const AdoRecordsetPtr& prs, QList<PermissionRecord>& parrPermissions,
                                        qint32& plngCount) {
  YieldToEvents();
  plngCount = 0;
  parrPermissions.clear();
  try {
    if (!prs || prs->State() != adStateOpen || (prs->IsBOF() && prs->IsEOF())) return true;
    for (prs->MoveFirst(); !prs->IsEOF(); prs->MoveNext()) {
      PermissionRecord p;
      p.PermissionId = plngCount + 1;
      p.ObjectId = prs->Fields(0).Value().toInt();
      p.TypeDesc = TextOf(prs->Fields(1).Value());
      p.SchemaName = TextOf(prs->Fields(2).Value());
      p.ObjectName = TextOf(prs->Fields(3).Value());
      p.MinorId = prs->Fields(4).Value().toInt();
      p.MinorName = TextOf(prs->Fields(5).Value());
      p.StateDesc = TextOf(prs->Fields(6).Value());
      p.PermissionName = TextOf(prs->Fields(7).Value());
      p.ObjectType = TextOf(prs->Fields(8).Value());
      parrPermissions << p;
      ++plngCount;
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("ConvertRecordsetToPermissionsArray"),
             QStringLiteral("plngCount = %1").arg(plngCount));
  }
  return true;
}

bool ConvertPermissionsArrayToTwoStrArray(const QList<PermissionRecord>& parrPermissions, QList<TwoStr>& parrTwoStr,
                                          qint32 plngCount) {
  parrTwoStr.clear();
  const qint32 n = qBound(0, plngCount, qint32(parrPermissions.size()));
  for (qint32 i = 0; i < n; ++i) {
    const PermissionRecord& p = parrPermissions[i];
    TwoStr t;
    t.Lng1 = p.PermissionId;
    t.Str1 = p.PermissionName + u' ' + GetObjectShortName(p) + u' ' + p.ObjectName;
    t.Str2 = p.StateDesc;
    parrTwoStr << t;
  }
  if (plngCount > parrPermissions.size())
    LogError(9, QStringLiteral("Subscript out of range"), kModule, QStringLiteral("ConvertPermissionsArrayToTwoStrArray"),
             QStringLiteral("plngCount = %1").arg(plngCount));
  return true;
}

QString GetPermissionText(qint32 penmServerIndex, qint32 plngPermissionId) {
  YieldToEvents();
  const QList<PermissionRecord>* list = nullptr;
  if (penmServerIndex == 0)
    list = &gt_PermissionsSource;
  else if (penmServerIndex == 1)
    list = &gt_PermissionsTarget;
  else {
    MsgBox(QStringLiteral("GetPermissionText - wrong parameter passed."), vbOKOnly | vbExclamation);
    return QString();
  }
  if (plngPermissionId < 1 || plngPermissionId > list->size()) return QString();
  const PermissionRecord& p = (*list)[plngPermissionId - 1];
  QString object = p.TypeDesc + u' ';
  if (!p.SchemaName.isEmpty()) object += p.SchemaName + u'.';
  object += p.ObjectName;
  if (p.MinorId > 0) object += u'.' + p.MinorName;
  return p.PermissionName + kCrLf + object + kCrLf + p.StateDesc;
}

QString GetObjectShortName(const PermissionRecord& ptPermission) {
  QString type = ptPermission.ObjectType;
  while (type.endsWith(u' ')) type.chop(1);
  if (type == QLatin1String("IF")) return QStringLiteral("FUNCTION");
  if (type == QLatin1String("U"))
    return ptPermission.MinorId > 0 ? QStringLiteral("TABLE COLUMN") : QStringLiteral("TABLE");
  if (type == QLatin1String("V")) return QStringLiteral("VIEW");
  return ptPermission.TypeDesc;
}
