#include "sqlserver/CatalogBulk.h"

#include "core/StatementTimeout.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoError.h"
#include "platform/ado/AdoForwardReader.h"
#include "sqlserver/mdlQueryCode.h"
#include "sqlserver/modConstraints.h"
#include "sqlserver/modNew.h"
#include "sqlserver/modObjectTypes.h"
#include "sqlserver/modSqlConnection.h"

CatalogBulk::CatalogBulk(const ServerRecord& p_Serv, AdoConnectionPtr pcnConnection)
    : m_serv(p_Serv), m_cn(std::move(pcnConnection)) {}

CatalogBulk::~CatalogBulk() { EndTexts(); }

// Rows read between two progress calls.
constexpr qint64 kRowsPerProgress = 2000;

const CatalogRowTable* CatalogBulk::Read(std::unique_ptr<CatalogRowTable>& table, bool& tried, const QString& what,
                                         const QString& sql, QList<QStringList> groupings) {
  if (tried) return table.get();
  if (gblnCancel || !m_cn) return nullptr;
  FinishStream();
  tried = true;
  auto read = std::make_unique<CatalogRowTable>(std::move(groupings));
  const StatementKind kind(what);
  try {
    if (!GoOn(what)) return nullptr;
    AdoForwardReader reader(*m_cn, sql, Waiting(what));
    QStringList names;
    for (const AdoColumnInfo& c : reader.Columns()) names << c.name;
    read->SetColumns(names);
    QList<QVariant> row;
    qint64 rows = 0;
    while (reader.Fetch(&row)) {
      read->Append(row);
      if (++rows % kRowsPerProgress == 0 && !GoOn(what)) return nullptr;
    }
    table = std::move(read);
  } catch (const AdoError& e) {
    // The per-object reads take over; they report what they cannot read. A
    // busy server may not answer a whole catalog in time, nor acknowledge the
    // cancel: they run on a fresh connection.
    WriteLog(QStringLiteral("CatalogBulk: read failed, objects read one by one (") + QString::number(e.number) +
             QStringLiteral(" ") + (IsTimeoutError(e.number) ? TimeoutMessage() : e.description) + u')');
    if (!gblnCancel) ReopenIfBroken(m_cn);
  }
  return table.get();
}

const CatalogRowTable* CatalogBulk::Columns() {
  return Read(m_columns, m_triedColumns, QStringLiteral("reading the list of columns"),
              TableColumnsSql(m_serv, QString(), 0, true), {{QStringLiteral("table_id")}});
}

const CatalogRowTable* CatalogBulk::DefaultTexts() {
  return Read(m_defaultTexts, m_triedDefaultTexts, QStringLiteral("reading the column defaults"), TableDefaultTextsSql(),
              {{QStringLiteral("table_id"), QStringLiteral("col_id")}});
}

const CatalogRowTable* CatalogBulk::DefaultNames() {
  return Read(m_defaultNames, m_triedDefaultNames, QStringLiteral("reading the names of the defaults"),
              TableDefaultNamesSql(),
              {{QStringLiteral("parent_object_id"), QStringLiteral("object_id")}});
}

const CatalogRowTable* CatalogBulk::Indexes() {
  return Read(m_indexes, m_triedIndexes, QStringLiteral("reading the list of indexes"),
              TableIndexesSql(QString(), 0, false, true), {{QStringLiteral("table_id")}});
}

const CatalogRowTable* CatalogBulk::ForeignKeys() {
  return Read(m_foreignKeys, m_triedForeignKeys, QStringLiteral("reading the list of foreign keys"),
              ForeignKeySql(m_serv, QString()),
              {{QStringLiteral("fkid")}, {QStringLiteral("tableid")}});
}

const CatalogRowTable* CatalogBulk::PrimaryKeys() {
  return Read(m_primaryKeys, m_triedPrimaryKeys, QStringLiteral("reading the list of primary keys"),
              PrimaryKeyColumnsSql(), {{QStringLiteral("id")}});
}

// ---- the text stream ----------------------------------------------------------------

bool CatalogBulk::BeginTexts(qint32 penmObjectType, const QSet<qint32>& plngWanted) {
  EndTexts();
  if (plngWanted.isEmpty() || gblnCancel || !m_cn) return false;
  const QString what = QStringLiteral("reading the definitions of ") + GetObjectTypeName(penmObjectType, false);
  const StatementKind kind(what);
  try {
    if (!GoOn(what)) return false;
    m_reader = std::make_unique<AdoForwardReader>(*m_cn, ProgrammableTextsSql(penmObjectType), Waiting(what));
    QStringList names;
    for (const AdoColumnInfo& c : m_reader->Columns()) names << c.name;
    auto columns = std::make_shared<CatalogColumns>();
    columns->Set(names);
    m_textColumns = columns;
  } catch (const AdoError& e) {
    m_reader.reset();
    WriteLog(QStringLiteral("CatalogBulk: texts not read in one, objects read one by one (") +
             QString::number(e.number) + QStringLiteral(" ") + e.description + u')');
    if (!gblnCancel) ReopenIfBroken(m_cn);
    return false;
  }
  m_textType = penmObjectType;
  m_wanted = plngWanted;
  return true;
}

void CatalogBulk::EndTexts() {
  m_reader.reset();
  m_textType = 0;
  m_broken = false;
  m_wanted.clear();
  m_early.clear();
  m_haveLookahead = false;
  m_lookahead.clear();
  m_pending.clear();
  m_pendingId = 0;
}

bool CatalogBulk::ReadGroup() {
  const int idColumn = m_textColumns->byName.value(QStringLiteral("id"), -1);
  if (!m_haveLookahead) {
    if (!m_reader || !m_reader->Fetch(&m_lookahead)) {
      m_reader.reset();
      return false;
    }
  }
  m_haveLookahead = false;
  m_pendingId = m_lookahead.value(idColumn).toInt();
  m_pending = {m_lookahead};
  QList<QVariant> row;
  while (m_reader && m_reader->Fetch(&row)) {
    if (row.value(idColumn).toInt() != m_pendingId) {
      m_lookahead = row;
      m_haveLookahead = true;
      return true;
    }
    m_pending << row;
  }
  // The whole result is read: the connection is free for other statements.
  m_reader.reset();
  return true;
}

void CatalogBulk::FinishStream() {
  if (!m_reader) return;
  try {
    while (ReadGroup()) {
      if (m_wanted.contains(m_pendingId)) m_early.insert(m_pendingId, std::move(m_pending));
      m_pending.clear();
    }
  } catch (const AdoError& e) {
    m_broken = true;
    WriteLog(QStringLiteral("CatalogBulk: text stream broke off, objects read one by one (") +
             QString::number(e.number) + QStringLiteral(" ") + e.description + u')');
  }
  m_reader.reset();
  ReopenIfBroken(m_cn);
}

std::unique_ptr<CatalogRows> CatalogBulk::TakeTextRows(qint32 penmObjectType, qint32 plngObjId) {
  if (m_textType == 0 || penmObjectType != m_textType || m_broken || !m_wanted.contains(plngObjId)) {
    // The caller reads it alone, on the same connection: the stream must
    // not stay open under that statement.
    FinishStream();
    return nullptr;
  }
  m_wanted.remove(plngObjId);
  const auto early = m_early.find(plngObjId);
  if (early != m_early.end()) {
    auto rows = std::make_unique<OwnedRows>(m_textColumns, std::move(*early));
    m_early.erase(early);
    return rows;
  }
  try {
    while (ReadGroup()) {
      if (m_pendingId == plngObjId) return std::make_unique<OwnedRows>(m_textColumns, std::move(m_pending));
      // Read ahead of the walk: kept only when the walk will still ask for it.
      if (m_wanted.contains(m_pendingId)) m_early.insert(m_pendingId, std::move(m_pending));
      m_pending.clear();
    }
  } catch (const AdoError& e) {
    m_broken = true;
    m_reader.reset();
    WriteLog(QStringLiteral("CatalogBulk: text stream broke off, objects read one by one (") +
             QString::number(e.number) + QStringLiteral(" ") + e.description + u')');
    ReopenIfBroken(m_cn);
    return nullptr;
  }
  // Not in the catalog's texts: an object without a text.
  return std::make_unique<OwnedRows>(m_textColumns, QList<QVariantList>());
}
