#include "sqlserver/modNew.h"

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMain_Names.h"
#include "core/mdlMisc_Text.h"
#include "platform/ado/AdoError.h"
#include "sqlserver/CatalogBulk.h"
#include "sqlserver/CatalogSelection.h"
#include "sqlserver/CatalogServices.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/mdlQueryCode_Run.h"
#include "sqlserver/modArrays_Recordset.h"
#include "sqlserver/modConstraints.h"
#include "sqlserver/modSchema.h"
#include "sqlserver/modSqlConnection.h"
#include "sqlserver/modSql_Catalog.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <functional>

namespace {

const QString kModule = QStringLiteral("modNew");

// sysreferences holds a key's column pairs in fkey1..fkey16 / rkey1..rkey16.
constexpr int kMaxKeyColumns = 16;

QString KeyColumnList(const QString& prefix) {
  QStringList list;
  for (int k = 1; k <= kMaxKeyColumns; ++k) list << QStringLiteral("sr.") + prefix + QString::number(k);
  return list.join(QStringLiteral(", "));
}

// CASE over the foreign column's position in the key, giving `what` of position k.
QString KeyCase(const std::function<QString(int)>& what) {
  QString sql = QStringLiteral("CASE scf.colid");
  for (int k = 1; k <= kMaxKeyColumns; ++k)
    sql += QStringLiteral(" WHEN sr.fkey") + QString::number(k) + QStringLiteral(" THEN ") + what(k);
  return sql + QStringLiteral(" END");
}

}  // namespace

QString ForeignKeySql(const ServerRecord& p_Serv, const QString& where) {
  const bool all = where.isEmpty();
  return QStringLiteral("SELECT so.name AS foreignkey, scf.name AS foreigncolumn, ") +
         QStringLiteral("sor.name AS referencedtable, scr.name AS referencedcolumn, ") +
         QStringLiteral("sof.name AS tablename, so.id AS fkid, ") +
         CatalogSchemaNameSql(p_Serv, QStringLiteral("sof.uid")) + QStringLiteral(" AS tableschema, ") +
         CatalogSchemaNameSql(p_Serv, QStringLiteral("sor.uid")) + QStringLiteral(" AS referencedschema, ") +
         (all ? QStringLiteral("sof.id AS tableid, ") : QString()) +
         KeyCase([](int k) { return QString::number(k); }) + QStringLiteral(" AS keyno ") +
         QStringLiteral("FROM sysreferences sr ") + QStringLiteral("INNER JOIN sysobjects so ON sr.constid = so.id ") +
         QStringLiteral("INNER JOIN sysobjects sof ON sof.id = sr.fkeyid ") +
         QStringLiteral("INNER JOIN sysobjects sor ON sor.id = sr.rkeyid ") +
         QStringLiteral("INNER JOIN syscolumns scf ON scf.id = sof.id AND scf.colid IN (") + KeyColumnList(QStringLiteral("fkey")) +
         QStringLiteral(") ") + QStringLiteral("INNER JOIN syscolumns scr ON scr.id = sor.id AND scr.colid = ") +
         KeyCase([](int k) { return QStringLiteral("sr.rkey") + QString::number(k); }) + u' ' + where +
         (all ? QStringLiteral(" ORDER BY tableid, so.name, so.id, keyno")
              : QStringLiteral(" ORDER BY so.name, so.id, keyno"));
}

namespace {

struct ForeignKey {
  QString name;
  QString table;
  QString tableSchema;
  QString referencedTable;
  QString referencedSchema;
  QStringList columns;
  QStringList referencedColumns;
};

// The keys of the answer, rows of one key grouped in key order.
QList<ForeignKey> ReadForeignKeys(CatalogRows&& rows) {
  QList<ForeignKey> keys;
  qint32 currentId = 0;
  while (!rows.IsEOF()) {
    auto f = [&](const char* name) { return rows.Field(name); };
    const qint32 id = f("fkid").toInt();
    if (keys.isEmpty() || id != currentId) {
      ForeignKey k;
      k.name = f("foreignkey").toString();
      k.table = f("tablename").toString();
      k.tableSchema = f("tableschema").toString();
      k.referencedTable = f("referencedtable").toString();
      k.referencedSchema = f("referencedschema").toString();
      keys.append(k);
      currentId = id;
    }
    keys.last().columns << f("foreigncolumn").toString();
    keys.last().referencedColumns << f("referencedcolumn").toString();
    rows.MoveNext();
  }
  return keys;
}

QString QualifiedName(const QString& schema, const QString& name) {
  const QString bare = WrapStringIntoBrackets(name);
  return schema.isEmpty() ? bare : WrapStringIntoBrackets(schema) + u'.' + bare;
}

// CONSTRAINT / FOREIGN KEY / REFERENCES lines of one key.
QString KeyBlock(const ForeignKey& k) {
  return QStringLiteral("CONSTRAINT ") + WrapStringIntoBrackets(k.name) + kCrLf + QStringLiteral("FOREIGN KEY ") +
         BracketList(k.columns) + kCrLf + QStringLiteral("REFERENCES ") + WrapStringIntoBrackets(k.referencedTable) + QStringLiteral(" ") + BracketList(k.referencedColumns);
}

// The keys of one foreign key (pBulk grouping 0) or one table (grouping 1)
// from the bulk when it has them, else from the query.
QList<ForeignKey> QueryForeignKeys(const AdoConnectionPtr& cn, const ServerRecord& p_Serv, const QString& where,
                                   const QString& db, const QString& procedure, const QString& context,
                                   CatalogBulk* pBulk = nullptr, qint32 bulkId = 0, int grouping = 0) {
  QList<ForeignKey> keys;
  AdoRecordsetPtr rs;
  try {
    const CatalogRowTable* held = pBulk && bulkId > 0 ? pBulk->ForeignKeys() : nullptr;
    if (held)
      keys = ReadForeignKeys(held->Rows(bulkId, 0, grouping));
    else if (RunCatalogQuery(cn, p_Serv, db, ForeignKeySql(p_Serv, where), rs) != -1)
      keys = ReadForeignKeys(RecordsetRows(rs));
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, procedure, context);
  }
  CloseRecordset(rs);
  return keys;
}

QString ForeignKeyWhere(const QString& name, qint32 id) {
  return QStringLiteral("WHERE so.id = ") + CatalogObjectIdSql(name, id, QStringLiteral("'F'"));
}

}  // namespace

QString GetForeignKeyText(const ServerRecord& p_Serv, const QString& pstrProcName, const QString& pstrDatabaseName,
                          qint32 plngObjId, const AdoConnectionPtr& pcnConnection, CatalogBulk* pBulk) {
  const QList<ForeignKey> keys =
      QueryForeignKeys(pcnConnection, p_Serv, ForeignKeyWhere(pstrProcName, plngObjId), pstrDatabaseName,
                       QStringLiteral("GetForeignKeyText"),
                       QStringLiteral("pstrDatabaseName = ") + pstrDatabaseName + QStringLiteral(", pstrProcName = ") +
                           pstrProcName,
                       pBulk, plngObjId, 0);
  QString text;
  if (!keys.isEmpty()) text = QStringLiteral("TABLE ") + keys.first().table + kCrLf + KeyBlock(keys.first());
  YieldToEvents();
  return TrimWhitespace(text);
}

QString GetAllForeignKeysTextForTable(const ServerRecord& p_Serv, const QString& pstrTableName,
                                      const QString& pstrDatabaseName, qint32 plngTableId,
                                      const AdoConnectionPtr& pcnConnection, CatalogBulk* pBulk) {
  const QList<ForeignKey> keys = QueryForeignKeys(
      pcnConnection, p_Serv,
      QStringLiteral("WHERE sof.id = ") + CatalogObjectIdSql(pstrTableName, plngTableId, QStringLiteral("'U'")),
      pstrDatabaseName, QStringLiteral("GetAllForeignKeysTextForTable"),
      QStringLiteral("pstrDatabaseName = ") + pstrDatabaseName + QStringLiteral(", pstrTableName = ") + pstrTableName,
      pBulk, plngTableId, 1);
  QString text;
  for (const ForeignKey& k : keys) text += KeyBlock(k) + kCrLf + kCrLf;
  YieldToEvents();
  return TrimWhitespace(text);
}

QString GetForeignKeyScript(const ServerRecord& p_Serv, const QString& pstrProcName, const QString& pstrDatabaseName,
                            qint32 plngObjId, QString* pstrParentTable, const AdoConnectionPtr& pcnConnection) {
  const QList<ForeignKey> keys =
      QueryForeignKeys(pcnConnection, p_Serv, ForeignKeyWhere(pstrProcName, plngObjId), pstrDatabaseName,
                       QStringLiteral("GetForeignKeyScript"),
                       QStringLiteral("pstrDatabaseName = ") + pstrDatabaseName + QStringLiteral(", pstrProcName = ") +
                           pstrProcName);
  if (pstrParentTable) pstrParentTable->clear();
  if (keys.isEmpty()) return QString();
  const ForeignKey& k = keys.first();
  const QString table = QualifiedName(k.tableSchema, k.table);
  if (pstrParentTable) *pstrParentTable = table;
  return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") + WrapStringIntoBrackets(k.name) + QStringLiteral(" FOREIGN KEY (") + BracketList(k.columns) + QStringLiteral(") REFERENCES ") +
         QualifiedName(k.referencedSchema, k.referencedTable) + QStringLiteral(" (") + BracketList(k.referencedColumns) +
         u')';
}

QString GetConstraintText(const ServerRecord& p_Serv, const QString& pstrProcName, const QString& pstrDatabaseName,
                          qint32 plngTableId, const AdoConnectionPtr& pcnConnection, CatalogBulk* pBulk) {
  YieldToEvents();
  if (gblnCancel) return QString();
  QString text;
  AdoRecordsetPtr rs;
  try {
    const CatalogRowTable* held = pBulk && plngTableId > 0 ? pBulk->PrimaryKeys() : nullptr;
    std::unique_ptr<CatalogRows> rows;
    if (held) {
      // A table has one clustered key: the name must be that key's.
      auto key = std::make_unique<HeldRows>(held->Rows(plngTableId));
      if (!key->IsEOF() &&
          key->Field("name").toString().compare(CatalogBareName(pstrProcName), Qt::CaseInsensitive) != 0)
        key = std::make_unique<HeldRows>(nullptr, QList<const QVariantList*>());
      rows = std::move(key);
    } else {
      if (RunCatalogQuery(pcnConnection, p_Serv, pstrDatabaseName, GetPKIndexSql(pstrProcName, plngTableId), rs) == -1)
        rs.reset();
      rows = std::make_unique<RecordsetRows>(rs);
    }
    CatalogRows& r = *rows;
    if (!r.IsEOF()) {
      const QString name = r.Field("name").toString();
      const QString table = r.Field("tablename").toString();
      QStringList columns;
      while (!r.IsEOF()) {
        columns << r.Field("column").toString();
        r.MoveNext();
      }
      text = QStringLiteral("CONSTRAINT ") + WrapStringIntoBrackets(name) + QStringLiteral(" ") + kCrLf +
             QStringLiteral("PRIMARY KEY CLUSTERED ") + kCrLf + QStringLiteral("ON COLUMN ") + BracketList(columns) +
             kCrLf + QStringLiteral("ON TABLE ") + WrapStringIntoBrackets(table);
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("GetConstraintText"),
             QStringLiteral("pstrDatabaseName = ") + pstrDatabaseName + QStringLiteral(", pstrProcName = ") +
                 pstrProcName);
  }
  CloseRecordset(rs);
  return TrimWhitespace(text);
}

QString RecordsetToString(ListTextOwner* pfrmOwner, const AdoRecordsetPtr& prs, qint32 penmObjectType,
                          ServerRecord& p_Serv, const QString& pstrDbName, bool pblnWithNumbers) {
  YieldToEvents();
  QString text;
  if (!prs || prs->State() != adStateOpen || (prs->IsBOF() && prs->IsEOF())) return text;
  qint32 number = 0;
  try {
    // The rows first: a name is told apart by its schema where it repeats, and
    // one outside dbo carries it, as the lists name it. Lists of 2005 and later
    // read the schema in a fourth column.
    QList<QPair<QString, qint32>> rows;
    QHash<QString, qint32> uses;
    QHash<qint32, QString> schemas;
    const bool schemaField = HasSchemaNameField(prs);
    prs->MoveFirst();
    for (; !prs->IsEOF(); prs->MoveNext()) {
      rows.append({prs->Fields(0).Value().toString(), prs->Fields(2).Value().toInt()});
      ++uses[rows.last().first];
      if (schemaField) schemas.insert(rows.last().second, prs->Fields(3).Value().toString());
    }
    const auto needsSchema = [&](const QString& name, qint32 id) {
      return uses.value(name) > 1 || name.contains(u'.') || IsOutsideDbo(schemas.value(id));
    };
    // Their schemas in one query, when any needs it and the list did not read them.
    QList<qint32> ids;
    for (const auto& row : rows)
      if (needsSchema(row.first, row.second) && !schemas.contains(row.second)) ids << row.second;
    if (!ids.isEmpty()) {
      QHash<qint32, QString> looked;
      Db_GetObjSchemasById(p_Serv, pstrDbName, ids, looked);
      schemas.insert(looked);
    }
    for (const auto& [rowName, id] : rows) {
      if (pfrmOwner && pfrmOwner->Cancelled()) break;
      ++number;
      if (pfrmOwner) pfrmOwner->ShowName(rowName);
      YieldToEvents();
      QString name = needsSchema(rowName, id) ? ObjectReportName(schemas.value(id), rowName, true) : rowName;
      if (penmObjectType == 50) {
        QString table = GetExtendedObjectName(p_Serv, pstrDbName, rowName, 50, id);
        const qint64 count = CountTableRecords(p_Serv, table, pstrDbName);
        if (count == -1 && gblnCancel) break;
        // One table that cannot be counted says so on its own line; the others are still listed.
        if (count == -1)
          name += QStringLiteral(" (records not counted)");
        else
          name += QStringLiteral(" (") + QLocale(QLocale::English, QLocale::UnitedStates).toString(count) + u' ' +
                  (count == 1 ? QStringLiteral("record") : QStringLiteral("records")) + u')';
        YieldToEvents();
      }
      const QString prefix =
          pblnWithNumbers ? GetNumberPadding(number) + QString::number(number) + QStringLiteral("  ") : QString();
      text += prefix + name + kCrLf;
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("RecordsetToString"),
             QStringLiteral("llngRecIndex = ") + QString::number(number));
  }
  return text;
}

QString GetNumberPadding(qint32 plngNumber) {
  switch (QString::number(plngNumber).size()) {
    case 1: return QStringLiteral("   ");
    case 2: return QStringLiteral("  ");
    case 3: return QStringLiteral(" ");
    default: return QString();
  }
}
