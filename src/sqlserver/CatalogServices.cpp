#include "sqlserver/CatalogServices.h"

#include "core/mdlMain.h"
#include "platform/ado/AdoError.h"
#include "sqlserver/mdlData.h"

#include <utility>

namespace {

// Until the data tools install theirs, no column is ignored.
qint32 NoIgnoredColumns(qint32&, const QString&, QStringList& parrColumns) {
  parrColumns.clear();
  return 0;
}

IgnoredColumnsReader& ignoredReader() {
  static IgnoredColumnsReader reader = NoIgnoredColumns;
  return reader;
}

IgnoredColumnsPresence& ignoredPresence() {
  static IgnoredColumnsPresence presence = [](qint32, const QString&, const QString&) { return false; };
  return presence;
}

TableRecordCounter& recordCounter() {
  static TableRecordCounter counter = CountTableRecordsPlain;
  return counter;
}

}  // namespace

IgnoredColumnsReader SetIgnoredColumnsReader(IgnoredColumnsReader reader) {
  IgnoredColumnsReader previous = std::move(ignoredReader());
  const bool none = !reader;
  ignoredReader() = none ? IgnoredColumnsReader(NoIgnoredColumns) : std::move(reader);
  ignoredPresence() = [none](qint32, const QString&, const QString&) { return !none; };
  return previous;
}

void SetIgnoredColumnsPresence(IgnoredColumnsPresence presence) {
  if (presence) ignoredPresence() = std::move(presence);
}

bool MayHaveIgnoredColumns(qint32 penmMode, const QString& pstrServerName, const QString& pstrDbName) {
  return ignoredPresence()(penmMode, pstrServerName, pstrDbName);
}

qint32 ReadIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns) {
  return ignoredReader()(penmMode, pstrTableKey, parrColumns);
}

TableRecordCounter SetTableRecordCounter(TableRecordCounter counter) {
  TableRecordCounter previous = std::move(recordCounter());
  recordCounter() = counter ? std::move(counter) : TableRecordCounter(CountTableRecordsPlain);
  return previous;
}

qint64 CountTableRecords(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName) {
  return recordCounter()(p_Serv, pstrExtTableName, pstrDbName);
}

QString TableRecordCountSql(const QString& pstrExtTableName) {
  return QStringLiteral("SELECT COUNT_BIG(*) AS RecsCount FROM ") + pstrExtTableName;
}

qint64 CountTableRecordsPlain(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName) {
  if (gblnCancel) return -1;
  const bool silent = gblnSilentErrors;
  gblnSilentErrors = true;
  qint64 count = -1;
  AdoRecordsetPtr rs;
  if (GetAdoRS(p_Serv, 1, TableRecordCountSql(pstrExtTableName), rs, pstrDbName) != -1 && rs) {
    try {
      if (!rs->IsEOF()) count = rs->Fields(QStringLiteral("RecsCount")).Value().toLongLong();
    } catch (const AdoError&) {
      count = -1;
    }
  }
  gblnSilentErrors = silent;
  return count;
}
