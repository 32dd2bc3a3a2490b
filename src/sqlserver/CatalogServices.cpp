#include "sqlserver/CatalogServices.h"

#include "core/cInifile.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoError.h"
#include "sqlserver/mdlData.h"

#include <utility>

namespace {

IgnoredColumnsReader& ignoredReader() {
  static IgnoredColumnsReader reader = ReadIgnoredColumnsFromIni;
  return reader;
}

TableRecordCounter& recordCounter() {
  static TableRecordCounter counter = CountTableRecordsPlain;
  return counter;
}

}  // namespace

IgnoredColumnsReader SetIgnoredColumnsReader(IgnoredColumnsReader reader) {
  IgnoredColumnsReader previous = std::move(ignoredReader());
  ignoredReader() = reader ? std::move(reader) : IgnoredColumnsReader(ReadIgnoredColumnsFromIni);
  return previous;
}

qint32 ReadIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns) {
  return ignoredReader()(penmMode, pstrTableKey, parrColumns);
}

TableRecordCounter SetTableRecordCounter(TableRecordCounter counter) {
  TableRecordCounter previous = std::move(recordCounter());
  recordCounter() = counter ? std::move(counter) : TableRecordCounter(CountTableRecordsPlain);
  return previous;
}

qint32 CountTableRecords(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName) {
  return recordCounter()(p_Serv, pstrExtTableName, pstrDbName);
}

qint32 ReadIgnoredColumnsFromIni(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns) {
  parrColumns.clear();
  QString file;
  switch (penmMode) {
    case 1: file = gstrIniIgnoredColsData; break;
    case 2: file = gstrIniIgnoredColsStruct; break;
    case 3: file = gstrIniIgnoredColsDataAnalysis; break;
    default: return 0;
  }
  if (file.isEmpty()) return 0;
  cInifile ini;
  ini.setPath(file);
  ini.setSection(pstrTableKey);
  QStringList keys;
  qint32 count = 0;
  ini.EnumerateCurrentSection(keys, count);
  for (qint32 i = 1; i <= count && i < keys.size(); ++i) {
    ini.setKey(keys[i]);
    parrColumns << ini.Value();
  }
  return qint32(parrColumns.size());
}

qint32 CountTableRecordsPlain(ServerRecord& p_Serv, QString& pstrExtTableName, const QString& pstrDbName) {
  if (gblnCancel) return -1;
  const bool silent = gblnSilentErrors;
  gblnSilentErrors = true;
  qint32 count = -1;
  AdoRecordsetPtr rs;
  if (GetAdoRS(p_Serv, 1, QStringLiteral("SELECT COUNT(*) AS RecsCount FROM ") + pstrExtTableName, rs, pstrDbName) !=
          -1 &&
      rs) {
    try {
      if (!rs->IsEOF()) count = rs->Fields(QStringLiteral("RecsCount")).Value().toInt();
    } catch (const AdoError&) {
      count = -1;
    }
  }
  gblnSilentErrors = silent;
  return count;
}
