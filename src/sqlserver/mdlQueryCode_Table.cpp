// Table definition text: column lines, index lines, defaults.
#include "core/StatementTimeout.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/mdlMain_Names.h"
#include "core/mdlMisc_Text.h"
#include "core/modStrings.h"
#include "platform/ado/AdoError.h"
#include "sqlserver/CatalogBulk.h"
#include "sqlserver/CatalogSelection.h"
#include "sqlserver/CatalogServices.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/mdlData.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/mdlQueryCode_Run.h"
#include "sqlserver/modSqlConnection.h"

namespace {

const QString kModule = QStringLiteral("mdlQueryCode");

// What a bare table name may mean: tables, and views for the column readers
// that also serve views.
const QString kTableXtypes = QStringLiteral("'U', 'V'");

// Whole numbers without a decimal part, as the server writes them.
QString NumberText(const QVariant& v) {
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (ok && d == double(qint64(d))) return QString::number(qint64(d));
  return v.toString();
}

qint32 IntValue(const QVariant& v) {
  if (v.isNull()) return 0;
  if (v.typeId() == QMetaType::QString && v.toString().isEmpty()) return 0;
  return v.toInt();
}

QVariant Field(const AdoRecordsetPtr& rs, const char* name) { return rs->Fields(QString::fromLatin1(name)).Value(); }

// A default's text from syscomments.ctext (its UTF-16 bytes).
QString DefaultText(const QVariant& v) {
  if (v.typeId() == QMetaType::QByteArray) {
    const QByteArray bytes = v.toByteArray();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
  }
  return v.isNull() ? QString() : v.toString();
}

QString TableStructureErrorText(const ServerRecord& p_Serv, const QString& db, const QString& table, qint32 number,
                                const QString& description) {
  QString text = QStringLiteral("Error occurred while attempting to get the structure of table") + kCrLf + u'\'' +
                 table + u'\'' + kCrLf + QStringLiteral("in SQL Server database") + kCrLf + u'\'' + p_Serv.strName +
                 u'.' + db + u'\'';
  if (number != 0)
    text += kCrLf + kCrLf + QStringLiteral("Error ") + QString::number(number) + QStringLiteral(" (") + description +
            QStringLiteral(").");
  return text + kCrLf;
}

}  // namespace

bool IsRowVersionType(const QString& pstrTypeName, const QString& pstrBaseTypeName) {
  for (const QString& name : {pstrTypeName.trimmed(), pstrBaseTypeName.trimmed()})
    if (name.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("rowversion"), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

void AppendColumnType(const QString& pstrDataType, const QVariant& pvarPrec, const QVariant& pvarScale,
                      QString& pstrLine, QString& pstrSize, QString& pstrTypeText) {
  const QString type = pstrDataType.toLower();
  pstrSize.clear();
  pstrTypeText = pstrDataType;
  auto cutBlank = [&] {
    if (pstrLine.endsWith(u' ')) pstrLine.chop(1);
  };
  if (type == QLatin1String("nvarchar") || type == QLatin1String("varchar") || type == QLatin1String("binary") ||
      type == QLatin1String("char") || type == QLatin1String("nchar") || type == QLatin1String("varbinary")) {
    const QString length = pvarPrec.toInt() == -1 ? QStringLiteral("max") : NumberText(pvarPrec);
    pstrLine += u'(' + length + QStringLiteral(") ");
    pstrSize = NumberText(pvarPrec);
    pstrTypeText = pstrDataType + QStringLiteral(" (") + length + u')';
  } else if (type == QLatin1String("decimal") || type == QLatin1String("numeric")) {
    cutBlank();
    const QString ps = NumberText(pvarPrec) + u',' + NumberText(pvarScale);
    pstrLine += u'(' + ps + QStringLiteral(") ");
    pstrSize = NumberText(pvarPrec);
    pstrTypeText = pstrDataType + QStringLiteral(" (") + ps + QStringLiteral(") ");
  } else if (type == QLatin1String("datetime2") || type == QLatin1String("time") ||
             type == QLatin1String("datetimeoffset") || type == QLatin1String("float")) {
    // Fractional-second digits, or the float's precision.
    const QString n = type == QLatin1String("float") ? NumberText(pvarPrec) : NumberText(pvarScale);
    if (n.isEmpty()) return;
    cutBlank();
    pstrLine += u'(' + n + QStringLiteral(") ");
    pstrTypeText = pstrDataType + QStringLiteral(" (") + n + u')';
  }
}

// ---- columns ---------------------------------------------------------------------

QString TableColumnsSql(const ServerRecord& p_Serv, const QString& pstrTable, qint32 plngObjId, bool pblnAllTables) {
  // The identity functions take a name: the row's own schema-qualified one,
  // so that a namesake table in dbo is not read instead.
  const QString qualified = CatalogQualifiedNameSql(p_Serv, QStringLiteral("sob"));
  // One table's column defaults (2005 and later: text and constraint name)
  // come with its columns: a statement or two per default would cost a round
  // trip each. The whole catalog reads them in statements of their own.
  const bool defaults = !pblnAllTables && p_Serv.NumVersion >= 9;
  // A computed column's formula comes with it, from sys.computed_columns
  // (2005 and later, with PERSISTED; a version not known is taken for one)
  // or, before, syscomments (number = colid).
  const bool computedView = p_Serv.NumVersion >= 9 || p_Serv.NumVersion == 0;
  return QStringLiteral("SELECT sco.[name] AS [column], sco.autoval, sco.isnullable, ") +
         // A text, ntext or image column's prec means nothing to the script
         // (and its value is the engine's own): only the others' is read.
         QStringLiteral("sco.length, CASE WHEN sco.xtype IN (34, 35, 99) THEN NULL ELSE sco.prec END AS prec, ") +
         QStringLiteral("sco.scale, sty.[name] AS datatype, ") +
         QStringLiteral("sbt.[name] AS basetype, ") + QStringLiteral("ident_seed(") +
         qualified + QStringLiteral(") AS identityseed, ident_incr(") + qualified +
         QStringLiteral(") AS identityincrement, ") +
         QStringLiteral("isID=case when sco.status&128=0 then '' else 'Y' end ") +
         QStringLiteral(", sco.cdefault, sob.[id] AS [table_id], sco.[colid] AS [col_id], sco.collation ") +
         (defaults ? QStringLiteral(", sdt.[ctext] AS [default_text], sdn.[name] AS [default_name] ") : QString()) +
         (computedView ? QStringLiteral(", scc.[definition] AS [computed_text], scc.is_persisted AS [computed_persisted] ")
                       : QStringLiteral(", scm.[ctext] AS [computed_text], 0 AS [computed_persisted] ")) +
         QStringLiteral("FROM sysobjects sob INNER JOIN syscolumns sco ON sob.id = sco.id ") +
         QStringLiteral("INNER JOIN systypes sty ON sco.xtype = sty.xtype AND sco.xusertype = sty.xusertype ") +
         QStringLiteral("LEFT JOIN systypes sbt ON sbt.xusertype = sco.xtype ") +
         (computedView ? QStringLiteral("LEFT JOIN sys.computed_columns scc ON scc.object_id = sco.id AND "
                                        "scc.column_id = sco.colid ")
                       : QStringLiteral("LEFT JOIN syscomments scm ON sco.iscomputed = 1 AND scm.id = sco.id AND "
                                        "scm.number = sco.colid AND scm.colid = 1 ")) +
         (defaults ? QStringLiteral("LEFT JOIN syscomments sdt ON sdt.id = sco.cdefault AND sdt.colid = 1 "
                                    "LEFT JOIN sys.objects sdn ON sdn.object_id = sco.cdefault AND "
                                    "sdn.parent_object_id = sob.id AND sdn.type_desc LIKE 'DEFAULT_CONSTRAINT' ")
                   : QString()) +
         (pblnAllTables ? QStringLiteral("WHERE sob.xtype = 'U' ORDER BY sob.id, sco.colorder")
                        : QStringLiteral("WHERE sob.id = ") + CatalogObjectIdSql(pstrTable, plngObjId, kTableXtypes) +
                              QStringLiteral(" ORDER BY sco.colorder"));
}

QString TableDefaultTextsSql() {
  return QStringLiteral("SELECT sco.id AS [table_id], sco.colid AS [col_id], sc.[ctext] FROM syscolumns sco ") +
         QStringLiteral("INNER JOIN syscomments sc ON sc.id = sco.cdefault WHERE sco.cdefault > 0 ") +
         QStringLiteral("ORDER BY sco.id, sco.colid, sc.colid");
}

QString TableDefaultNamesSql() {
  return QStringLiteral("SELECT parent_object_id, object_id, [name] FROM sys.objects ") +
         QStringLiteral("WHERE type_desc LIKE 'DEFAULT_CONSTRAINT' ORDER BY parent_object_id, object_id");
}

bool GetTableStructure(const ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrTable,
                       QString& pstrText, QList<TableLineRecord>& parrColumns, qint32& plngUBound,
                       bool pblnCheckIgnored, qint32& plngIgnoredCount, qint32 penmIgnoreMode, qint32 plngObjId,
                       const QString& pstrLineEnd, const AdoConnectionPtr& pcnConnection, CatalogBulk* bulk) {
  YieldToEvents();
  if (gblnCancel || gblnTerminating) return false;

  const StatementKind kind(QStringLiteral("reading the list of columns"), true);
  const bool silent = gblnSilentErrors;
  gblnSilentErrors = true;
  parrColumns.clear();
  plngUBound = -1;
  pstrText.clear();
  plngIgnoredCount = 0;

  QStringList ignored;
  AdoRecordsetPtr rs;
  QString erl;
  bool read = true;
  try {
    if (pblnCheckIgnored) {
      erl = QStringLiteral("4");
      qint32 mode = penmIgnoreMode;
      plngIgnoredCount =
          ReadIgnoredColumns(mode, GetObjectDisplayName(p_Serv.strName, pstrDbName, TableKeyFromQualified(pstrTable), false),
                             ignored);
    }
    const CatalogRowTable* held = bulk && plngObjId > 0 ? bulk->Columns() : nullptr;
    std::unique_ptr<CatalogRows> rows;
    if (held) {
      rows = std::make_unique<HeldRows>(held->Rows(plngObjId));
    } else {
      erl = QStringLiteral("6");
      qint32 errNum = 0;
      QString errDesc;
      const qint32 ran = RunCatalogQuery(pcnConnection, p_Serv, pstrDbName,
                                         TableColumnsSql(p_Serv, pstrTable, plngObjId, false), rs, &errNum, &errDesc);
      gblnSilentErrors = silent;
      if (ran == -1) {
        const QString text = TableStructureErrorText(p_Serv, pstrDbName, pstrTable, errNum, errDesc);
        WriteLog(text);
        LogError(errNum, errDesc, kModule, QStringLiteral("GetTableStructure"), text, erl);
        rs.reset();
        read = false;
      }
      rows = std::make_unique<RecordsetRows>(rs);
    }
    gblnSilentErrors = silent;

    erl = QStringLiteral("7");
    CatalogRows& r = *rows;
    while (!r.IsEOF()) {
      const QString column = r.Field("column").toString();
      if (!ignored.isEmpty() && IsInStringArray(ignored, column)) {
        r.MoveNext();
        continue;
      }
      const QString datatype = r.Field("datatype").toString();
      QString line = WrapStringIntoBrackets(column) + u' ' + WrapStringIntoBrackets(datatype) + u' ';

      bool hasDefault = false;
      QString defaultText;
      QString constraintName;
      if (p_Serv.NumVersion >= 9) {
        const qint32 defaultId = IntValue(r.Field("cdefault"));
        if (defaultId > 0) {
          const qint32 tableId = IntValue(r.Field("table_id"));
          const qint32 colId = IntValue(r.Field("col_id"));
          if (colId > 0) {
            if (held) {
              defaultText = GetDefaultValue(p_Serv, pstrDbName, tableId, colId, pcnConnection, bulk);
              constraintName = GetDefaultConstraintName(p_Serv, pstrDbName, tableId, defaultId, pcnConnection, bulk);
            } else {
              defaultText = DefaultText(r.Field("default_text"));
              const QVariant name = r.Field("default_name");
              if (!name.isNull()) constraintName = name.toString();
            }
            // A computed column's row carries an id that names no default:
            // a clause only for a default whose name or text was read.
            hasDefault = !defaultText.isEmpty() || !constraintName.isEmpty();
          }
        }
      }

      TableLineRecord col;
      AppendColumnType(datatype, r.Field("prec"), r.Field("scale"), line, col.Size, col.TypeText);

      const QVariant computed = r.Field("computed_text");
      if (!computed.isNull()) {
        // As SQL Server scripts it: the formula instead of the type, and
        // NOT NULL only where it may stand, after PERSISTED.
        line = WrapStringIntoBrackets(column) + QStringLiteral(" AS ") + DefaultText(computed);
        if (IntValue(r.Field("computed_persisted")) == 1) {
          line += QStringLiteral(" PERSISTED");
          if (IntValue(r.Field("isnullable")) == 0) line += QStringLiteral(" NOT NULL");
        }
      } else {
        if (r.Field("isID").toString() == QLatin1String("Y")) {
          const QVariant seed = r.Field("identityseed");
          line += seed.isNull() ? QStringLiteral("IDENTITY ")
                                : QStringLiteral("IDENTITY(") + NumberText(seed) + u',' +
                                      NumberText(r.Field("identityincrement")) + QStringLiteral(") ");
        }
        if (IntValue(r.Field("isnullable")) == 0) line += QStringLiteral("NOT ");
        line += QStringLiteral("NULL");
      }
      if (hasDefault)
        line += (constraintName.isEmpty() ? QString()
                                          : QStringLiteral(" CONSTRAINT ") + WrapStringIntoBrackets(constraintName)) +
                QStringLiteral(" DEFAULT ") + defaultText;

      pstrText += line + pstrLineEnd + kCrLf;
      col.strName = column;
      col.DataType = datatype;
      const QVariant base = r.Field("basetype");
      col.BaseType = base.isNull() ? datatype : base.toString();
      col.LineText = line;
      const QVariant collation = r.Field("collation");
      if (!collation.isNull()) col.Collation = collation.toString();
      parrColumns.append(col);
      ++plngUBound;
      r.MoveNext();
    }
  } catch (const AdoError& e) {
    gblnSilentErrors = silent;
    const QString text = TableStructureErrorText(p_Serv, pstrDbName, pstrTable, e.number, e.description);
    WriteLog(text);
    LogError(e.number, e.description, kModule, QStringLiteral("GetTableStructure"), text, erl);
    read = false;
  }
  gblnSilentErrors = silent;
  CloseRecordset(rs);
  YieldToEvents();
  if (!read) {
    // Half a column list would read as a table that lost columns.
    pstrText.clear();
    parrColumns.clear();
    plngUBound = -1;
    return false;
  }
  if (!pstrText.isEmpty()) {
    pstrText.chop(2);
    pstrText = trimBlanks(pstrText);
  }
  return true;
}

QString GetDefaultValue(const ServerRecord& p_Serv, const QString& pstrDbName, qint32 plngTableId, qint32 plngColId,
                        const AdoConnectionPtr& pcnConnection, CatalogBulk* bulk) {
  YieldToEvents();
  QString text;
  AdoRecordsetPtr rs;
  try {
    const CatalogRowTable* held = bulk ? bulk->DefaultTexts() : nullptr;
    std::unique_ptr<CatalogRows> rows;
    if (held) {
      rows = std::make_unique<HeldRows>(held->Rows(plngTableId, plngColId));
    } else {
      const QString sql = QStringLiteral("SELECT [ctext] FROM syscomments WHERE id IN (SELECT cdefault FROM syscolumns ") +
                          QStringLiteral("WHERE id = ") + QString::number(plngTableId) + QStringLiteral(" AND colid = ") +
                          QString::number(plngColId) + QStringLiteral(" AND cdefault > 0)");
      if (RunCatalogQuery(pcnConnection, p_Serv, pstrDbName, sql, rs) == -1) rs.reset();
      rows = std::make_unique<RecordsetRows>(rs);
    }
    if (!rows->IsEOF()) text = DefaultText(rows->Field("ctext"));
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("GetDefaultValue"));
  }
  CloseRecordset(rs);
  YieldToEvents();
  return text;
}

QString GetDefaultConstraintName(const ServerRecord& p_Serv, const QString& pstrDbName, qint32 plngTableId,
                                 qint32 plngDefaultId, const AdoConnectionPtr& pcnConnection, CatalogBulk* bulk) {
  QString name;
  AdoRecordsetPtr rs;
  const bool silent = gblnSilentErrors;
  try {
    const CatalogRowTable* held = bulk ? bulk->DefaultNames() : nullptr;
    std::unique_ptr<CatalogRows> rows;
    if (held) {
      rows = std::make_unique<HeldRows>(held->Rows(plngTableId, plngDefaultId));
    } else {
      gblnSilentErrors = true;
      const qint32 ran = RunCatalogQuery(pcnConnection, p_Serv, pstrDbName,
                                         QStringLiteral("SELECT [name] FROM sys.objects WHERE parent_object_id = ") +
                                             QString::number(plngTableId) + QStringLiteral(" AND object_id = ") +
                                             QString::number(plngDefaultId) +
                                             QStringLiteral(" AND type_desc LIKE 'DEFAULT_CONSTRAINT'"),
                                         rs);
      gblnSilentErrors = silent;
      if (ran == -1) rs.reset();
      rows = std::make_unique<RecordsetRows>(rs);
    }
    if (!rows->IsEOF()) {
      const QVariant v = rows->Field("name");
      if (!v.isNull()) name = v.toString();
    }
  } catch (const AdoError& e) {
    gblnSilentErrors = silent;
    LogError(e.number, e.description, kModule, QStringLiteral("GetDefaultConstraintName"));
  }
  CloseRecordset(rs);
  return name;
}

qint32 GetColumnsCount(const ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrTable,
                       qint32 penmIgnoreMode, qint32 plngObjId, const AdoConnectionPtr& pcnConnection) {
  QString text;
  QList<TableLineRecord> columns;
  qint32 last = -1;
  qint32 ignored = 0;
  GetTableStructure(p_Serv, pstrDbName, pstrTable, text, columns, last, false, ignored, penmIgnoreMode, plngObjId,
                    QString(), pcnConnection);
  return last + 1;
}

// ---- indexes ----------------------------------------------------------------------

QString TableIndexesSql(const QString& pstrTable, qint32 plngObjId, bool pblnClusteredOnly, bool pblnAllTables) {
  // The keys are read from the table itself: every index is found, whether
  // or not the table has a constraint, default or trigger.
  const QString filter = pblnClusteredOnly ? QStringLiteral("si.indid = 1 AND ")
                                           : QStringLiteral("si.indid BETWEEN 1 AND 254 AND ");
  return QStringLiteral("SELECT DISTINCT sc.name AS [column], si.name as [index], sk.indid, sk.keyno, ") +
         QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM sysobjects sopk ") +
         QStringLiteral("WHERE sopk.xtype = 'PK' AND sopk.parent_obj = so2.id AND sopk.name = si.name) ") +
         QStringLiteral("THEN 1 ELSE 0 END AS IsPKConstraint, ") +
         QStringLiteral("INDEXPROPERTY(si.id, si.name, 'IsUnique') AS IsUnique ") +
         (pblnAllTables ? QStringLiteral(", so2.id AS [table_id] ") : QString()) + QStringLiteral("FROM sysindexkeys sk ") +
         QStringLiteral("INNER JOIN sysindexes si ON sk.id = si.id AND sk.indid = si.indid ") +
         QStringLiteral("INNER JOIN syscolumns sc ON sk.id = sc.id AND sk.colid = sc.colid ") +
         QStringLiteral("INNER JOIN sysobjects so2 ON sk.id = so2.id ") +
         (pblnAllTables ? QStringLiteral("WHERE so2.xtype = 'U'")
                        : QStringLiteral("WHERE so2.id = ") + CatalogObjectIdSql(pstrTable, plngObjId, kTableXtypes)) +
         QStringLiteral(" AND ") + filter + QStringLiteral("INDEXPROPERTY(si.id, si.name, 'IsStatistics') = 0 AND ") +
         QStringLiteral("INDEXPROPERTY(si.id, si.name, 'IsHypothetical') = 0 ") +
         (pblnAllTables ? QStringLiteral("ORDER BY [table_id], sk.indid, sk.keyno")
                        : QStringLiteral("ORDER BY sk.indid, sk.keyno"));
}

QString GetIndexes(const ServerRecord& p_Serv, const QString& pstrTable, const QString& pstrDbName,
                   bool pblnClusteredOnly, const QString& pstrIndexNameSuffix, bool pblnFillArray,
                   QList<TableLineRecord>& parrIndexes, qint32& plngIndexCount, qint32& plngPKRows,
                   qint32 plngObjId, const AdoConnectionPtr& pcnConnection, CatalogBulk* bulk) {
  if (gblnTerminating) return QString();
  YieldToEvents();
  if (gblnCancel) return QString();
  plngIndexCount = 0;
  plngPKRows = 0;
  parrIndexes.clear();

  QString result;
  AdoRecordsetPtr rs;
  try {
    const CatalogRowTable* held = bulk && !pblnClusteredOnly && plngObjId > 0 ? bulk->Indexes() : nullptr;
    std::unique_ptr<CatalogRows> rows;
    if (held) {
      rows = std::make_unique<HeldRows>(held->Rows(plngObjId));
    } else {
      const qint32 ran = RunCatalogQuery(pcnConnection, p_Serv, pstrDbName,
                                         TableIndexesSql(pstrTable, plngObjId, pblnClusteredOnly, false), rs);
      if (ran == -1) rs.reset();
      rows = std::make_unique<RecordsetRows>(rs);
    }
    CatalogRows& r = *rows;
    if (gblnTerminating || r.IsEOF()) {
      CloseRecordset(rs);
      return QString();
    }

    const auto isUnique = [&] { return IntValue(r.Field("IsUnique")) == 1; };
    const auto indexName = [&](const QString& suffix) { return WrapStringIntoBrackets(r.Field("index").toString() + suffix); };
    const qint32 firstIndid = IntValue(r.Field("indid"));
    const bool firstIsPK = IntValue(r.Field("IsPKConstraint")) == 1;
    QString line;
    if (firstIndid == 1 && firstIsPK)
      line = QStringLiteral("CONSTRAINT ") + indexName(pstrIndexNameSuffix) + QStringLiteral(" PRIMARY KEY CLUSTERED") +
             u' ' + u'(';
    else if (firstIndid == 1)
      line = (isUnique() ? QStringLiteral("UNIQUE CLUSTERED INDEX ") : QStringLiteral("CLUSTERED INDEX ")) +
             indexName(pstrIndexNameSuffix) + QStringLiteral(" (");
    else
      line = (isUnique() ? QStringLiteral("UNIQUE INDEX ") : QStringLiteral("INDEX ")) + indexName(QString()) +
             QStringLiteral(" (");
    qint32 current = firstIndid;

    TableLineRecord entry;
    const auto startEntry = [&] {
      entry = TableLineRecord();
      entry.strName = r.Field("index").toString();
      entry.IsPKConstraint = IntValue(r.Field("IsPKConstraint")) == 1 ? 1 : 0;
      entry.IsPKIndex = IntValue(r.Field("indid")) == 1 ? 1 : 0;
    };
    const auto closeLine = [&] {
      line.chop(2);
      line += u')';
      if (pblnFillArray) {
        entry.IndexText = line.startsWith(kCrLf) ? line.mid(2) : line;
        parrIndexes.append(entry);
        ++plngIndexCount;
      }
      result += line;
    };
    if (pblnFillArray) startEntry();

    while (!r.IsEOF()) {
      const QString column = r.Field("column").toString();
      line += WrapStringIntoBrackets(column) + QStringLiteral(", ");
      if (IntValue(r.Field("IsPKConstraint")) == 1) ++plngPKRows;
      entry.LineText = column;
      r.MoveNext();
      YieldToEvents();
      if (r.IsEOF()) {
        closeLine();
      } else if (IntValue(r.Field("indid")) > current) {
        closeLine();
        line = kCrLf + (isUnique() ? QStringLiteral("UNIQUE INDEX ") : QStringLiteral("INDEX ")) +
               indexName(QString()) + QStringLiteral(" (");
        current = IntValue(r.Field("indid"));
        if (pblnFillArray) startEntry();
      }
    }
    result += kCrLf;
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("GetIndexes"),
             QStringLiteral("pstrDbName = ") + pstrDbName + QStringLiteral(", pstrTable = ") + pstrTable);
  }
  CloseRecordset(rs);
  return result;
}

// ---- the whole table ------------------------------------------------------------

QString GetTableText(const ServerRecord& p_Serv, const QString& pstrTable, const QString& pstrDbName,
                     bool pblnCheckIgnoredCols, qint32& plngIgnoredCount, qint32 plngObjId,
                     const QString& pstrLineEnd, bool pblnClusteredOnly, const QString& pstrIndexNameSuffix,
                     bool pblnSingleBreak, const AdoConnectionPtr& pcnConnection, QString* pstrClusteredIndexOut,
                     CatalogBulk* bulk) {
  YieldToEvents();
  if (pstrClusteredIndexOut) pstrClusteredIndexOut->clear();
  if (gblnCancel) return QString();
  plngIgnoredCount = 0;
  QString text;
  QList<TableLineRecord> columns;
  qint32 last = -1;
  // Index lines alone would read as a table without columns.
  if (!GetTableStructure(p_Serv, pstrDbName, pstrTable, text, columns, last, pblnCheckIgnoredCols, plngIgnoredCount,
                         2, plngObjId, pstrLineEnd, pcnConnection, bulk))
    return QString();
  if (gblnTerminating) return text;
  if (!gblnIgnoreIndexes || pblnClusteredOnly) {
    QList<TableLineRecord> indexes;
    qint32 count = 0;
    qint32 pkRows = 0;
    QString indexText = GetIndexes(p_Serv, pstrTable, pstrDbName, pblnClusteredOnly, pstrIndexNameSuffix,
                                   pblnClusteredOnly, indexes, count, pkRows, plngObjId, pcnConnection, bulk);
    // A clustered index that is no primary key has no place inside CREATE
    // TABLE: it becomes a statement of its own.
    if (pblnClusteredOnly && !indexes.isEmpty() && !indexes.first().IsPKConstraint) {
      if (pstrClusteredIndexOut) *pstrClusteredIndexOut = indexes.first().IndexText;
      indexText.clear();
    }
    if (!indexText.isEmpty()) text += (pblnSingleBreak ? kCrLf : kCrLf + kCrLf) + indexText;
  }
  YieldToEvents();
  return text;
}

// ---- default-constraint script --------------------------------------------------

QString GetTableConstraints(const ServerRecord& p_Serv, const QString& pstrTable, const QString& pstrDbName,
                            qint32 plngObjId, const AdoConnectionPtr& pcnConnection) {
  YieldToEvents();
  QString script;
  AdoRecordsetPtr rs;
  try {
    const QString sql =
        QStringLiteral("SELECT so.name AS [constraint], sc.text AS [default], sl.name as [column], ") +
        CatalogSchemaNameSql(p_Serv, QStringLiteral("sot.uid")) + QStringLiteral(" AS [schema], sot.name AS [table] ") +
        QStringLiteral("FROM sysobjects so INNER JOIN syscomments sc ON so.id = sc.id ") +
        QStringLiteral("INNER JOIN syscolumns sl ON so.parent_obj = sl.id AND so.id = sl.cdefault ") +
        QStringLiteral("INNER JOIN sysobjects sot ON sot.id = so.parent_obj ") + QStringLiteral("WHERE so.parent_obj = ") +
        CatalogObjectIdSql(pstrTable, plngObjId, QStringLiteral("'U'")) + QStringLiteral(" ORDER BY sl.colid");
    if (RunCatalogQuery(pcnConnection, p_Serv, pstrDbName, sql, rs) != -1 && rs && rs->State() == adStateOpen &&
        !rs->IsEOF()) {
      // Everything sits inside the quoted literal of the EXEC.
      auto lit = [](const QString& s) { return QuoteLiteral(WrapStringIntoBrackets(s)); };
      const QString schema = Field(rs, "schema").toString();
      script = QStringLiteral("EXEC(N'ALTER TABLE ' + @Database + N'.") +
               lit(schema.isEmpty() ? QStringLiteral("dbo") : schema) + u'.' + lit(Field(rs, "table").toString()) +
               QStringLiteral(" WITH NOCHECK ADD") + kCrLf;
      while (!rs->IsEOF()) {
        script += QStringLiteral("CONSTRAINT ") + lit(Field(rs, "constraint").toString()) +
                  QStringLiteral(" DEFAULT ") + QuoteLiteral(Field(rs, "default").toString()) + QStringLiteral(" FOR ") +
                  lit(Field(rs, "column").toString()) + QStringLiteral(",") + kCrLf;
        rs->MoveNext();
      }
      script.chop(3);
      script += QStringLiteral("')") + kCrLf + QStringLiteral("IF @@ERROR <> 0 SET @ErrorVal = @@ERROR") + kCrLf + kCrLf;
    }
  } catch (const AdoError& e) {
    LogError(e.number, e.description, kModule, QStringLiteral("GetTableConstraints"));
  }
  CloseRecordset(rs);
  return script;
}

QString CreateIndexStatement(const QString& pstrIndexLine, const QString& pstrQualifiedTable) {
  // The line is "[UNIQUE ]CLUSTERED INDEX [name] ([a], [b])"; the table goes
  // after the bracketed name, whose "]" are doubled.
  const qsizetype open = pstrIndexLine.indexOf(QStringLiteral("INDEX ["));
  if (open < 0 || pstrQualifiedTable.isEmpty()) return QString();
  qsizetype at = open + 7;
  while (at < pstrIndexLine.size()) {
    if (pstrIndexLine.at(at) == u']') {
      if (at + 1 < pstrIndexLine.size() && pstrIndexLine.at(at + 1) == u']') {
        at += 2;
        continue;
      }
      break;
    }
    ++at;
  }
  if (at >= pstrIndexLine.size()) return QString();
  return QStringLiteral("CREATE ") + pstrIndexLine.left(at + 1) + QStringLiteral(" ON ") + pstrQualifiedTable +
         pstrIndexLine.mid(at + 1);
}
