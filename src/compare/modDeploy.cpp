#include "compare/modDeploy.h"

#include "compare/modScript.h"
#include "core/TableLineRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMain_Names.h"
#include "sqlserver/CatalogSelection.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modNew.h"
#include "sqlserver/modSchema.h"
#include "sqlserver/modSql.h"
#include "sqlserver/modSqlConnection.h"

#include <QList>
#include <QRegularExpression>

#include <exception>

namespace {
const QString kModule = QStringLiteral("modDeploy");
const QString kGo = QStringLiteral("GO");

void ReportFailure(const std::exception& e, const QString& pstrProc, const QString& pstrErl) {
  LogError(0, QString::fromLocal8Bit(e.what()), kModule, pstrProc, QString(), pstrErl);
}

// A one-, two- or three-part name as T-SQL writes it.
const QString kNamePart = QStringLiteral(R"((?:\[(?:[^\]]|\]\])*\]|"[^"]*"|[\w@#$]+))");
const QString kMultiName = kNamePart + QStringLiteral(R"((?:\s*\.\s*)") + kNamePart + QStringLiteral(")*");

// The table of "CREATE TRIGGER name ON table" as the text writes it; "" when
// the text has no such header.
QString TriggerTable(const QString& pstrText) {
  static const QRegularExpression header(
      QStringLiteral(R"(\bCREATE\s+TRIGGER\s+)") + kMultiName + QStringLiteral(R"(\s+ON\s+()") + kMultiName + u')',
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = header.match(pstrText);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Both connections of a table deployment, closed on every way out.
struct SideConnections {
  AdoConnectionPtr cn[2];
  ~SideConnections() {
    for (AdoConnectionPtr& c : cn) CloseConnection(c);
  }
};

}  // namespace

QString ScriptTableName(ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrTable, qint32 plngObjId) {
  QString name = GetExtendedObjectName(p_Serv, pstrDbName, pstrTable, 50, plngObjId);
  if (name.isEmpty()) name = pstrTable;
  CatalogName n = SplitCatalogName(name);
  if (n.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0) n.schema.clear();
  const QString bare = WrapStringIntoBrackets(n.name);
  return n.schema.isEmpty() ? bare : WrapStringIntoBrackets(n.schema) + u'.' + bare;
}

QString CreateToAlter(const QString& pstrText) {
  qsizetype i = 0;
  const qsizetype n = pstrText.size();
  for (;;) {
    while (i < n && pstrText[i].isSpace()) ++i;
    if (pstrText.mid(i, 2) == QLatin1String("--")) {
      const qsizetype eol = pstrText.indexOf(u'\n', i);
      if (eol < 0) return pstrText;
      i = eol + 1;
    } else if (pstrText.mid(i, 2) == QLatin1String("/*")) {
      // Block comments nest in T-SQL.
      qint32 depth = 0;
      do {
        if (pstrText.mid(i, 2) == QLatin1String("/*")) {
          ++depth;
          i += 2;
        } else if (pstrText.mid(i, 2) == QLatin1String("*/")) {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      } while (depth > 0 && i < n);
      if (depth > 0) return pstrText;
    } else {
      break;
    }
  }
  static const QRegularExpression create(QStringLiteral(R"(CREATE\s+(?:PROC|PROCEDURE|FUNCTION|VIEW|TRIGGER)\b)"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m =
      create.match(pstrText, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
  if (!m.hasMatch()) return pstrText;
  return pstrText.left(i) + QStringLiteral("ALTER") + pstrText.mid(i + 6);
}

QString ScriptBackup(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                     ServerRecord& p_ServTarget, const QString& pstrTargetDb, const QString& pstrBackupName,
                     const QString& pstrTargetObject, qint32 plngTargetObjId, const QString& pstrTargetColumnText,
                     bool pblnBackup, bool pblnBackupStructure, bool pblnBackupData) {
  Q_UNUSED(pstrTypeName);
  Q_UNUSED(pstrTargetColumnText);
  QString block;
  QString erl = QStringLiteral("10");
  try {
    if (pstrBackupName.isEmpty() || pstrTargetObject.isEmpty()) return QString();
    const QString backup = WrapStringIntoBrackets(pstrBackupName);

    if (penmObjectType == 50) {
      erl = QStringLiteral("20");
      if (!pblnBackupStructure && !pblnBackupData) return QString();
      const QString table = ScriptTableName(p_ServTarget, pstrTargetDb, pstrTargetObject, plngTargetObjId);
      // The copy takes no constraints: a CREATE TABLE of the table's own
      // definition would reuse its key and default names, which the
      // database already holds.
      if (pblnBackupData)
        block = QStringLiteral("-- Backup the structure of the target table and data") + kCrLf +
                QStringLiteral("SELECT * INTO ") + backup + QStringLiteral(" FROM ") + table;
      else
        block = QStringLiteral("-- Backup the structure of the target table") + kCrLf +
                QStringLiteral("SELECT * INTO ") + backup + QStringLiteral(" FROM ") + table +
                QStringLiteral(" WHERE 1 = 2");
    } else {
      erl = QStringLiteral("30");
      if (!pblnBackup) return QString();
      QString unused;
      const QString definition = SQL_BuildCreateStatement(
          p_ServTarget, p_ServTarget.strName, pstrTargetDb, pstrTargetObject, penmObjectType, plngTargetObjId,
          QStringLiteral(","), pstrBackupName, QString(), true, unused, true, true);
      if (definition.trimmed().isEmpty()) return QString();
      block = QStringLiteral("-- Backup the structure of the target ") + pstrTypeNameLower + definition;
      if (penmObjectType == 40) {
        // The copy would fire beside the trigger it saves.
        erl = QStringLiteral("40");
        const QString table = TriggerTable(definition);
        if (!table.isEmpty())
          block += kCrLf + kGo + kCrLf + QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DISABLE TRIGGER ") +
                   backup;
      }
    }
    erl = QStringLiteral("50");
    block += kCrLf + kGo + kCrLf + QStringLiteral("-- End backup") + kCrLf + kCrLf;
  } catch (const std::exception& e) {
    ReportFailure(e, QStringLiteral("ScriptBackup"), erl);
  }
  return block;
}

void DeployChanges_NonTables(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                             const QString& pstrSourceServer, const QString& pstrSourceDb,
                             const QString& pstrSourceObject, qint32 plngSourceObjId,
                             const QString& pstrTargetServer, const QString& pstrTargetDb,
                             const QString& pstrTargetObject, qint32 plngTargetObjId, const QString& pstrBackupName,
                             bool pblnBackup, QString& pstrScript) {
  Q_UNUSED(pstrTargetServer);
  pstrScript.clear();
  QString erl = QStringLiteral("10");
  try {
    const QString header = Script_Header(penmObjectType, pstrTypeName, pstrTypeNameLower, gt_Serv[0].strName,
                                         pstrSourceDb, pstrSourceObject, gt_Serv[1].strName, pstrTargetDb,
                                         pstrTargetObject);
    const QString setOptions = Script_SET_Options();
    erl = QStringLiteral("20");
    const QString backup = ScriptBackup(penmObjectType, pstrTypeName, pstrTypeNameLower, gt_Serv[1], pstrTargetDb,
                                        pstrBackupName, pstrTargetObject, plngTargetObjId, QString(), pblnBackup,
                                        false, false);

    erl = QStringLiteral("30");
    QString unused;
    QString statement = SQL_BuildCreateStatement(gt_Serv[0], pstrSourceServer, pstrSourceDb, pstrSourceObject,
                                                 penmObjectType, plngSourceObjId, QStringLiteral(","),
                                                 CatalogBareName(pstrTargetObject), QString(), true, unused, true,
                                                 true);
    // Without the source definition there is nothing to deploy.
    if (statement.trimmed().isEmpty()) return;

    // The target object exists: a CREATE of its name would fail, and a drop
    // first would lose its permissions.
    erl = QStringLiteral("40");
    QString dropFirst;
    if (penmObjectType >= 10 && penmObjectType <= 40) {
      statement = CreateToAlter(statement);
    } else if (penmObjectType == 60) {
      QString parent;
      GetForeignKeyScript(gt_Serv[1], pstrTargetObject, pstrTargetDb, plngTargetObjId, &parent);
      if (!parent.isEmpty())
        dropFirst = QStringLiteral("ALTER TABLE ") + parent + QStringLiteral(" DROP CONSTRAINT ") + WrapStringIntoBrackets(CatalogBareName(pstrTargetObject)) + kCrLf + kGo + kCrLf;
    }

    erl = QStringLiteral("50");
    pstrScript = header + kCrLf + kCrLf + setOptions + kCrLf + kCrLf + backup + dropFirst + statement + kCrLf + kGo;
  } catch (const std::exception& e) {
    ReportFailure(e, QStringLiteral("DeployChanges_NonTables"), erl);
  }
}

void DeployChanges_Tables(qint32 penmObjectType, const QString& pstrTypeName, const QString& pstrTypeNameLower,
                          const QString& pstrSourceServer, const QString& pstrSourceDb,
                          const QString& pstrSourceObject, qint32 plngSourceObjId, const QString& pstrTargetServer,
                          const QString& pstrTargetDb, const QString& pstrTargetObject, qint32 plngTargetObjId,
                          const QString& pstrBackupName, bool pblnBackup, bool pblnBackupStructure,
                          bool pblnBackupData, QString& pstrScript) {
  Q_UNUSED(pstrSourceServer);
  Q_UNUSED(pstrTargetServer);
  pstrScript.clear();
  QString erl = QStringLiteral("10");
  try {
    SideConnections sides;
    if (!ADO_Connection_Open(sides.cn[0], gt_Serv[0], pstrSourceDb)) return;
    if (!ADO_Connection_Open(sides.cn[1], gt_Serv[1], pstrTargetDb)) return;

    erl = QStringLiteral("20");
    QString sourceText;
    QString targetText;
    QList<TableLineRecord> sourceColumns;
    QList<TableLineRecord> targetColumns;
    qint32 sourceUBound = -1;
    qint32 targetUBound = -1;
    qint32 ignored = 0;
    if (!GetTableStructure(gt_Serv[0], pstrSourceDb, pstrSourceObject, sourceText, sourceColumns, sourceUBound, false,
                           ignored, 2, plngSourceObjId, QString(), sides.cn[0]))
      return;
    if (!GetTableStructure(gt_Serv[1], pstrTargetDb, pstrTargetObject, targetText, targetColumns, targetUBound, false,
                           ignored, 2, plngTargetObjId, QString(), sides.cn[1]))
      return;
    // A table has at least one column: an empty list is a failed read, and
    // comparing with it would add or drop every column.
    if (sourceUBound < 0 || targetUBound < 0) return;

    erl = QStringLiteral("30");
    const QString table = ScriptTableName(gt_Serv[1], pstrTargetDb, pstrTargetObject, plngTargetObjId);
    QString columnScript;
    bool columnsIdentical = sourceText == targetText;
    if (!columnsIdentical) {
      qint32 dropped = 0, added = 0, changed = 0, same = 0;
      UpdateScript_Tables(table, sourceColumns, sourceUBound, targetColumns, targetUBound, dropped, added, changed,
                          same, columnScript);
      columnsIdentical = dropped + added + changed == 0;
    }

    erl = QStringLiteral("40");
    QList<TableLineRecord> sourceIndexes;
    QList<TableLineRecord> targetIndexes;
    qint32 sourceCount = 0;
    qint32 targetCount = 0;
    qint32 pkRows = 0;
    const QString sourceIndexText = GetIndexes(gt_Serv[0], pstrSourceObject, pstrSourceDb, false, QString(), true,
                                               sourceIndexes, sourceCount, pkRows, plngSourceObjId, sides.cn[0]);
    const QString targetIndexText = GetIndexes(gt_Serv[1], pstrTargetObject, pstrTargetDb, false, QString(), true,
                                               targetIndexes, targetCount, pkRows, plngTargetObjId, sides.cn[1]);
    const bool hasIndexes = sourceCount > 0 || targetCount > 0;
    const bool indexesIdentical = sourceIndexText == targetIndexText;
    if (columnsIdentical && indexesIdentical) return;

    erl = QStringLiteral("50");
    QString body;
    if (hasIndexes) {
      qint32 onlyTarget = 0, onlySource = 0, different = 0, same = 0;
      CompareIndexes(sourceIndexes, sourceCount, targetIndexes, targetCount, indexesIdentical, onlyTarget, onlySource,
                     different, same);
      MarkIndexesToRecreate(targetIndexes, targetCount, targetColumns, targetUBound);
      body = ScriptTableChangeBody(table, sourceIndexes, sourceCount, targetIndexes, targetCount, columnScript);
    } else {
      body = columnScript;
    }
    if (!body.right(6).contains(kGo)) body += kCrLf + kCrLf + kGo;

    erl = QStringLiteral("60");
    const QString header = Script_Header(penmObjectType, pstrTypeName, pstrTypeNameLower, gt_Serv[0].strName,
                                         pstrSourceDb, pstrSourceObject, gt_Serv[1].strName, pstrTargetDb,
                                         pstrTargetObject);
    const QString backup =
        ScriptBackup(penmObjectType, pstrTypeName, pstrTypeNameLower, gt_Serv[1], pstrTargetDb, pstrBackupName,
                     pstrTargetObject, plngTargetObjId, targetText, pblnBackup, pblnBackupStructure, pblnBackupData);
    pstrScript = header + kCrLf + kCrLf + Script_SET_Options() + kCrLf + kCrLf + backup + body;
  } catch (const std::exception& e) {
    ReportFailure(e, QStringLiteral("DeployChanges_Tables"), erl);
  }
}
