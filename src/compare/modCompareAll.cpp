#include "compare/modCompareAll.h"

#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMisc_Text.h"
#include "core/modStrings.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/modObjectTypes.h"
#include "sqlserver/modSqlConnection.h"
#include "sqlserver/modSql_Catalog.h"

#include <QCoreApplication>

QString BuildObjectCountSentence(const QString& pstrSideWord, const QString& pstrTypeName, qint32 plngCount) {
  const QString where = QStringLiteral(" in ") + pstrSideWord + QStringLiteral(" database.");
  if (plngCount == 0) return QStringLiteral("There are no ") + pstrTypeName + where;
  if (plngCount == 1) return QStringLiteral("There is 1 ") + pstrTypeName.chopped(pstrTypeName.isEmpty() ? 0 : 1) + where;
  return QStringLiteral("There are ") + QString::number(plngCount) + QLatin1Char(' ') + pstrTypeName + where;
}

QString BuildObjectCountSentences(const QString& pstrTypeName, qint32 plngSourceCount, qint32 plngTargetCount) {
  return BuildObjectCountSentence(QStringLiteral("Source"), pstrTypeName, plngSourceCount) +
         QStringLiteral("\r\n") + BuildObjectCountSentence(QStringLiteral("Target"), pstrTypeName, plngTargetCount);
}

bool ProceedWithThisObject(const QString& pstrObjectName, bool pblnSelective, const QStringList& parrSourceSel,
                           const QStringList& parrTargetSel) {
  if (pstrObjectName.isEmpty()) return false;
  if (!pblnSelective) return true;
  if (parrSourceSel.isEmpty() || parrTargetSel.isEmpty()) return false;
  return parrSourceSel.contains(pstrObjectName, Qt::CaseSensitive) ||
         parrTargetSel.contains(pstrObjectName, Qt::CaseSensitive);
}

QString ElapsedTimeText(const QDateTime& pdtStart, const QDateTime& pdtNow) {
  qint64 secs = pdtStart.secsTo(pdtNow);
  if (secs < 0) secs = 0;
  secs %= 24 * 3600;
  return QStringLiteral("%1:%2:%3")
      .arg(secs / 3600, 2, 10, QLatin1Char('0'))
      .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

void UpdateElapsedTimeLabel(const std::function<void(const QString&)>& pfnSetTimeCaption, const QDateTime& pdtStart,
                            bool pblnJsonOutputMode) {
  if (pblnJsonOutputMode) return;
  if (pfnSetTimeCaption) pfnSetTimeCaption(ElapsedTimeText(pdtStart, QDateTime::currentDateTime()));
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

namespace {
const QString kModule = QStringLiteral("modCompareAll");
}  // namespace

bool CompareAll_CheckForDuplicateNames(qint32 penmObjectType, ServerRecord& pServA, const QString& pstrTable,
                                       const QString& pstrDbNameA, ServerRecord& pServB, const QString& pstrDbNameB,
                                       qint32 plngObjIdA, qint32& plngObjIdB, bool& pblnProceed) {
  pblnProceed = true;
  plngObjIdB = 0;
  if (penmObjectType != 50) return true;
  for (ServerRecord* s : {&pServA, &pServB})
    if (s->NumVersion == 0) s->NumVersion = GetIdFromExtendedName(s->Version);
  if (pServA.NumVersion < 9 || pServB.NumVersion < 9) return true;

  // The name by id: a listed name may hold dots of its own.
  QString schemaA, bare;
  if (!Db_GetObjSchemaById(pServA, 50, pstrDbNameA, plngObjIdA, schemaA, nullptr, &bare)) return false;
  if (bare.isEmpty()) bare = pstrTable;

  AdoRecordsetPtr rs;
  // Side index 1: the target's schema filter applies whichever server is asked.
  const QString sql = BuildObjSQLString(50, gblnIgnoreSysObjects, bare, QString(), 1);
  if (GetAdoRS(pServB, 1, sql, rs, pstrDbNameB) == -1 || !rs) {
    pblnProceed = false;
    return true;
  }
  bool result = true;
  bool found = false;
  try {
    if (rs->State() == adStateOpen) {
      for (; !rs->IsEOF(); rs->MoveNext()) {
        const qint32 id = rs->Fields(2).Value().toInt();
        QString schemaB;
        if (!Db_GetObjSchemaById(pServB, 50, pstrDbNameB, id, schemaB)) {
          result = false;
          break;
        }
        if (schemaB == schemaA) {
          plngObjIdB = id;
          found = true;
          break;
        }
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
      }
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("CompareAll_CheckForDuplicateNames"),
             QStringLiteral("pstrTable_0 = ") + pstrTable);
  }
  CloseRecordset(rs);
  if (result && !found) pblnProceed = false;
  return result;
}

bool ObjectExistsInRecordset(const AdoRecordsetPtr& prs, const QString& pstrProcName) {
  const QString name = pstrProcName.toLower();
  if (!prs || prs->State() != adStateOpen) return false;
  try {
    prs->MoveFirst();
  } catch (const AdoError&) {
  }
  try {
    for (; !prs->IsEOF(); prs->MoveNext()) {
      if (QCoreApplication::instance()) QCoreApplication::processEvents();
      if (prs->Fields(0).Value().toString().toLower() == name) return true;
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("ObjectExistsInRecordset"),
             QStringLiteral("pstrProcName = ") + pstrProcName);
  }
  return false;
}
