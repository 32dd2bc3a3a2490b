#include "datacompare/TableCompSettings.h"

#include "core/mdlMain.h"
#include "core/modIniFile.h"
#include "datacompare/modCompareData.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/profile/Profile.h"

#include <QStringList>

#include <limits>
#include <optional>

namespace {

// The start record as a 64-bit number, since a table may hold more rows than
// 32 bits count: leading blanks and a sign, then the digits up to the first
// other character; beyond 64 bits it is held at the limit. A 16-bit read would
// stop a silent run with an overflow message for a table's 40000th record.
qint64 offsetFromText(const QString& text) {
  const QString t = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < t.size() && (t.at(i) == u'-' || t.at(i) == u'+')) negative = t.at(i++) == u'-';
  qint64 value = 0;
  for (; i < t.size() && t.at(i).isDigit() && t.at(i).unicode() < 128; ++i) {
    const int digit = t.at(i).unicode() - u'0';
    if (value > (std::numeric_limits<qint64>::max() - digit) / 10) {
      value = std::numeric_limits<qint64>::max();
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Whether the section has any key.
bool SectionExists(const QString& section, const QString& file) {
  QString keys;
  return GetPrivateProfileString(section, std::nullopt, QString(), keys, 4, file) > 0;
}

}  // namespace

QString TableCompSettingsSection(bool pblnSource, const QString& pstrDbName, const QString& pstrTable) {
  return gt_Serv[pblnSource ? 0 : 1].strName + u'.' + pstrDbName + u'.' + pstrTable;
}

void LoadTableCompSettings(bool pblnSource, const QString& pstrDbName, const QString& pstrTable,
                           QString& pstrPrimarySortKey, QString& pstrSecondarySortKey,
                           QString& pstrTertiarySortKey, qint64& plngOffsetStartRec, QString& pstrCompKey,
                           QString& pstrSecondaryCompKey, QString& pstrTertiaryCompKey, qint32& plngCompMethod) {
  pstrPrimarySortKey.clear();
  pstrSecondarySortKey.clear();
  pstrTertiarySortKey.clear();
  plngOffsetStartRec = 0;
  pstrCompKey.clear();
  pstrSecondaryCompKey.clear();
  pstrTertiaryCompKey.clear();
  plngCompMethod = 0;

  QString section = TableCompSettingsSection(pblnSource, pstrDbName, pstrTable);
  const QString& file = gstrIniTablesComps;
  if (!SectionExists(section, file)) {
    const QString old = TableKeyWithoutSchema(section);
    // Only for the table it can have been written for, never for a namesake.
    if (!old.isEmpty() && SectionExists(old, file) && OldTableKeyServes(pblnSource ? 0 : 1, pstrDbName, pstrTable))
      section = old;
  }
  pstrPrimarySortKey = INIGetSettingString(section, QStringLiteral("PrimarySortKey"), file);
  pstrSecondarySortKey = INIGetSettingString(section, QStringLiteral("SecondarySortKey"), file);
  pstrTertiarySortKey = INIGetSettingString(section, QStringLiteral("TertiarySortKey"), file);
  plngOffsetStartRec = offsetFromText(INIGetSettingString(section, QStringLiteral("OffsetStartRec"), file));
  pstrCompKey = INIGetSettingString(section, QStringLiteral("CompKey"), file);
  pstrSecondaryCompKey = INIGetSettingString(section, QStringLiteral("SecondaryCompKey"), file);
  pstrTertiaryCompKey = INIGetSettingString(section, QStringLiteral("TertiaryCompKey"), file);
  plngCompMethod = INIGetSettingInteger(section, QStringLiteral("CompMethod"), file, 1);
}

TableCompSettings LoadTableCompSettings(bool pblnSource, const QString& pstrDbName, const QString& pstrTable) {
  TableCompSettings s;
  LoadTableCompSettings(pblnSource, pstrDbName, pstrTable, s.strPrimarySortKey, s.strSecondarySortKey,
                        s.strTertiarySortKey, s.lngOffsetStartRec, s.strCompKey, s.strSecondaryCompKey,
                        s.strTertiaryCompKey, s.lngCompMethod);
  return s;
}

bool WriteTableCompSettings(bool pblnSource, const QString& pstrDbName, const QString& pstrTable,
                            const TableCompSettings& pSettings) {
  const QString section = TableCompSettingsSection(pblnSource, pstrDbName, pstrTable);
  const QString& file = gstrIniTablesComps;
  // Half of a surrogate pair has no form in the file: the settings would be
  // stored under another name, and a new section added at every save.
  if (!ProfileNameStorable(section)) {
    MsgBox(QStringLiteral("The comparison settings of ") + section +
               QStringLiteral(" cannot be saved: the name holds a character that cannot be stored."),
           vbExclamation + vbOKOnly);
    return false;
  }
  // One change of the file, made whole or not at all.
  ProfileWriteBatch batch(file);
  bool ok = true;
  ok = INIWriteSetting(section, QStringLiteral("PrimarySortKey"), pSettings.strPrimarySortKey, file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("SecondarySortKey"), pSettings.strSecondarySortKey, file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("TertiarySortKey"), pSettings.strTertiarySortKey, file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("OffsetStartRec"), QString::number(pSettings.lngOffsetStartRec), file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("DbType"), QStringLiteral("SQL Server"), file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("CompMethod"), QString::number(pSettings.lngCompMethod), file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("CompKey"), pSettings.strCompKey, file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("SecondaryCompKey"), pSettings.strSecondaryCompKey, file) && ok;
  ok = INIWriteSetting(section, QStringLiteral("TertiaryCompKey"), pSettings.strTertiaryCompKey, file) && ok;
  if (pblnSource) ok = INIWriteSetting(section, QStringLiteral("IgnoreColumn"), std::nullopt, file) && ok;
  return ok && batch.commit();
}
