#include "datacompare/modIgnoreColumns.h"

#include "core/cInifile.h"
#include "core/mdlMain.h"
#include "core/mdlMisc_Text.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/modCompareData.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/profile/Profile.h"
#include "sqlserver/CatalogServices.h"
#include "sqlserver/mdlQueryCode.h"

#include <algorithm>
#include <exception>

namespace {

// The key names of the current section in file order (the enumeration's
// element 0 is a placeholder).
QStringList sectionKeys(const cInifile& ini) {
  QStringList keys;
  qint32 count = 0;
  ini.EnumerateCurrentSection(keys, count);
  return count > 0 ? keys.mid(1, count) : QStringList();
}

}  // namespace

QString GetIgnoredColumnsIniFile(qint32& penmMode) {
  switch (penmMode) {
    case 1: return gstrIniIgnoredColsData;
    case 2: return gstrIniIgnoredColsStruct;
    case 3: return gstrIniIgnoredColsDataAnalysis;
    default: return QString();
  }
}

qint32 GetIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns) {
  parrColumns.clear();
  const QString file = GetIgnoredColumnsIniFile(penmMode);
  if (file.isEmpty()) return 0;
  cInifile ini;
  ini.setPath(file);
  ini.setSection(pstrTableKey);
  if (sectionKeys(ini).isEmpty()) {
    // A list stored before keys held the schema: only for the table it can have been stored for.
    const QString old = TableKeyWithoutSchema(pstrTableKey);
    if (!old.isEmpty()) {
      ini.setSection(old);
      if (!sectionKeys(ini).isEmpty() && !OldTableFullKeyServes(pstrTableKey)) return 0;
    }
  }
  // File order decides, not the numbers in the key names: a hand-edited file
  // is read as it stands.
  for (const QString& key : sectionKeys(ini)) {
    ini.setKey(key);
    parrColumns << ini.Value();
  }
  return qint32(parrColumns.size());
}

bool SaveIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, const QStringList& parrColumns,
                        qint32 plngCount) {
  const QString file = GetIgnoredColumnsIniFile(penmMode);
  if (file.isEmpty()) return false;
  // Half of a surrogate pair has no form in the file: the list would be
  // saved under another name and never found again.
  QStringList names = parrColumns;
  names << pstrTableKey;
  for (const QString& text : names) {
    if (ProfileNameStorable(text)) continue;
    MsgBox(QStringLiteral("Saving list of ignored columns - the name ") + text +
               QStringLiteral(" holds a character that cannot be stored."),
           vbInformation + vbOKOnly);
    return false;
  }
  // The old list and the new one are one change of the file.
  ProfileWriteBatch batch(file);
  cInifile ini;
  ini.setPath(file);
  ini.setSection(pstrTableKey);
  ini.DeleteSection();
  const bool deleted = ini.Success();
  if (!deleted)
    MsgBox(QStringLiteral("Saving list of ignored columns - delete section failed."), vbInformation + vbOKOnly);
  bool written = true;
  const qint32 count = std::min(plngCount, qint32(parrColumns.size()));
  for (qint32 i = 0; i < count; ++i) {
    ini.setKey(QString::number(i));
    ini.setValue(parrColumns.at(i));
    written = written && ini.Success();
  }
  if (deleted && written && !batch.commit()) written = false;
  // A list that did not reach the file must not pass for saved.
  if (deleted && !written)
    MsgBox(QStringLiteral("Saving list of ignored columns - write failed."), vbInformation + vbOKOnly);
  return deleted && written;
}

namespace {
// The sections of the mode's ignored-columns file, from index 1 as the
// enumeration gives them; none when the mode has no file.
QStringList IgnoredColumnSections(qint32 penmMode, cInifile& ini) {
  const QString file = GetIgnoredColumnsIniFile(penmMode);
  if (file.isEmpty()) return {};
  ini.setPath(file);
  QStringList sections;
  qint32 count = 0;
  ini.EnumerateAllSections(sections, count);
  return sections.mid(0, qMax(0, count + 1));
}
}  // namespace

qint32 GetAllIgnoredColumns(qint32 penmMode, QString& pstrText, QList<IgnoredColumnRecord>& parrColumns) {
  pstrText.clear();
  parrColumns.clear();
  // One read of the file for the whole list.
  const ProfileReadScope once;
  cInifile ini;
  const QStringList sections = IgnoredColumnSections(penmMode, ini);
  for (qint32 s = 1; s < sections.size(); ++s) {
    IgnoredColumnRecord record;
    SplitTableKey(sections.at(s), record.strServer, record.strDatabase, record.strTable);
    ini.setSection(sections.at(s));
    for (const QString& key : sectionKeys(ini)) {
      ini.setKey(key);
      record.strColumn = ini.Value();
      parrColumns << record;
      pstrText += record.strServer + QStringLiteral(", ") + record.strDatabase + QStringLiteral(", ") +
                  record.strTable + QStringLiteral(", ") + record.strColumn + QStringLiteral("\r\n");
    }
  }
  return qint32(parrColumns.size());
}

bool HasIgnoredColumnsInDatabase(qint32 penmMode, const QString& pstrServerName, const QString& pstrDbName) {
  const ProfileReadScope once;
  cInifile ini;
  const QStringList sections = IgnoredColumnSections(penmMode, ini);
  const QString prefix = pstrServerName + u'.' + pstrDbName + u'.';
  for (qint32 s = 1; s < sections.size(); ++s)
    if (sections.at(s).startsWith(prefix, Qt::CaseInsensitive)) return true;
  return false;
}

void SplitTableKey(const QString& pstrTableKey, QString& pstrServer, QString& pstrDatabase, QString& pstrTable) {
  // A known server's name decides where the server ends: it may hold dots.
  QList<ServerRecord> known = gServers.toList();
  known << gt_Serv[0] << gt_Serv[1];
  for (const ServerRecord& s : known) {
    const QString prefix = s.strName + u'.';
    if (s.strName.isEmpty() || !pstrTableKey.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString rest = pstrTableKey.mid(prefix.size());
    pstrServer = pstrTableKey.left(s.strName.size());
    pstrDatabase = rest.section(u'.', 0, 0);
    pstrTable = TableKeyDisplayName(rest.section(u'.', 1));
    return;
  }
  QStringList parts = pstrTableKey.split(u'.');
  if (parts.size() > 4) {
    // Unknown server: more parts than server, database, schema and name are
    // taken for a server named by its network address.
    pstrTable = parts.takeLast();
    pstrDatabase = parts.takeLast();
    pstrServer = parts.join(u'.');
    return;
  }
  pstrServer = parts.value(0);
  pstrDatabase = parts.value(1);
  pstrTable = TableKeyDisplayName(parts.mid(2).join(u'.'));
}

void ScreenWriteAllIgnoredCols(IgnoredColumnsGrid& pGrid, const QList<IgnoredColumnRecord>& parrColumns,
                               qint32 plngCount) {
  try {
    const qint32 count = std::max(0, std::min(plngCount, qint32(parrColumns.size())));
    pGrid.setRows(count + 1);
    for (qint32 i = 0; i < count; ++i) {
      const IgnoredColumnRecord& r = parrColumns.at(i);
      pGrid.setTextMatrix(i + 1, 0, r.strServer);
      pGrid.setTextMatrix(i + 1, 1, r.strDatabase);
      pGrid.setTextMatrix(i + 1, 2, r.strTable);
      pGrid.setTextMatrix(i + 1, 3, r.strColumn);
    }
  } catch (const std::exception& e) {
    MsgBox(QStringLiteral("Error in Sub ScreenWriteAllIgnoredCols, error nr 5 (") + QString::fromLocal8Bit(e.what()) +
               QStringLiteral(")."),
           vbExclamation + vbOKOnly);
  }
  pGrid.setCountCaption(QStringLiteral("Number of columns listed: ") + QString::number(plngCount));
}

bool GetDataColumnList(QList<TableLineRecord>& parrColumns, qint32& plngUBound, ServerRecord& p_Serv,
                       const QString& pstrDbName, const QString& pstrTable, bool pblnBuildText, bool pblnBrackets,
                       QString& pstrText, qint32 plngObjId) {
  QString definition;
  qint32 ignoredCount = 0;
  const bool read = GetTableStructure(p_Serv, pstrDbName, pstrTable, definition, parrColumns, plngUBound, true,
                                      ignoredCount, 1, plngObjId, QString());
  pstrText.clear();
  if (pblnBuildText) ColTypeArrayToString(parrColumns, plngUBound, pstrText, QStringLiteral(","), pblnBrackets);
  return read;
}

void InstallIgnoredColumnsReader() {
  SetIgnoredColumnsReader(GetIgnoredColumns);
  SetIgnoredColumnsPresence(HasIgnoredColumnsInDatabase);
}
