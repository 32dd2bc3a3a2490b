#include "automation/modSavedProcess.h"

#include "platform/msgbox/MsgBox.h"

#include <QFile>
#include <QLocale>

namespace {

struct ObjTypeFlag {
  qint32 lngObjType;
  const char* szName;
};
// Flag order of EncObjTypes: the check-box index and the compare-all row.
constexpr ObjTypeFlag kObjTypeFlags[8] = {{50, "Tables"},     {10, "Procedures"},    {20, "Functions"},
                                          {30, "Views"},      {40, "Triggers"},      {60, "Relationships"},
                                          {80, "Constraints"}, {90, "Permissions"}};

// The whole number at the start of a text (blanks before it skipped); 0 when none.
qint64 LeadingNumber(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i) == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) negative = text.at(i++) == u'-';
  qint64 value = 0;
  for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128 && value < (qint64(1) << 40); ++i)
    value = value * 10 + (text.at(i).unicode() - u'0');
  return negative ? -value : value;
}

// Flag i of an EncObjTypes text; a position past the end reads as 0.
int FlagAt(const QString& text, int index) {
  const qsizetype pos = 2 * index;
  return pos < text.size() ? int(LeadingNumber(text.mid(pos))) : 0;
}

QString CompMethodText(qint32 method) {
  switch (method) {
    case 0: return QStringLiteral("Record by Record");
    case 1: return QStringLiteral("Primary Key");
    default: return QStringLiteral("N/A");
  }
}

QString ExportTypeText(qint32 type) {
  switch (type) {
    case 1: return QStringLiteral("Hyper Text Markup Language (HTML) file");
    case 2: return QStringLiteral("Excel - Comma Separated Values (CSV) file");
    default: return QStringLiteral("N/A");
  }
}

QString ShortDisplayName(const QString& server, const QString& db, const QString& object) {
  QString s = server + QStringLiteral(".") + db;
  if (!object.isEmpty()) s += QStringLiteral(".") + object;
  return s;
}

QString YesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

QString FormatCount(qint64 n) {
  QLocale locale;
  locale.setNumberOptions(QLocale::DefaultNumberOptions);
  return locale.toString(n);
}

void ShowFileError(const QString& proc, int number, const QString& description) {
  MsgBox(QStringLiteral("Error in Sub %1, error nr %2 (%3).").arg(proc).arg(number).arg(description), vbOKOnly,
         QString::fromLatin1(kProgramTitle));
}

}  // namespace

// ---- object-list files --------------------------------------------------------

QString GetSavedObjectsFileName(qint32 plngId, const QString& pstrFolder, bool pblnSource) {
  QString id = QString::number(qAbs(qint64(plngId))).rightJustified(3, u'0');
  if (plngId < 0) id.prepend(u'-');
  return pstrFolder + QStringLiteral("qvx_") + id + QStringLiteral("_") +
         (pblnSource ? QStringLiteral("src") : QStringLiteral("tgt")) + QStringLiteral(".txt");
}

void ArraySaveToFile(const QStringList& parrNames, qint32 plngId, const QString& pstrFolder, qint32 plngCount,
                     bool pblnSource) {
  const QString path = GetSavedObjectsFileName(plngId, pstrFolder, pblnSource);
  if (QFile::exists(path) && !QFile::remove(path)) {
    ShowFileError(QStringLiteral("ArraySaveToFile"), 75, QStringLiteral("Path/File access error"));
    return;
  }
  if (plngCount < 1) return;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ShowFileError(QStringLiteral("ArraySaveToFile"), 75, QStringLiteral("Path/File access error"));
    return;
  }
  QByteArray bytes;
  for (const QString& name : parrNames) bytes += name.toUtf8() + "\r\n";
  const bool ok = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  if (!ok || file.error() != QFileDevice::NoError)
    ShowFileError(QStringLiteral("ArraySaveToFile"), 57, QStringLiteral("Device I/O error"));
}

qint32 ArrayReadFromFile(QStringList& parrNames, qint32 plngId, const QString& pstrFolder, bool pblnSource) {
  parrNames.clear();
  QFile file(GetSavedObjectsFileName(plngId, pstrFolder, pblnSource));
  if (!file.exists()) return 0;
  if (!file.open(QIODevice::ReadOnly)) {
    ShowFileError(QStringLiteral("ArrayReadFromFile"), 75, QStringLiteral("Path/File access error"));
    return 0;
  }
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  if (!text.isEmpty() || file.size() > 0) parrNames = text.split(u'\n');
  return qint32(parrNames.size());
}

// ---- object-type flags --------------------------------------------------------

QString GetEncObjTypesForObjType(qint32 plngObjType) {
  if (plngObjType == 0) return QStringLiteral("0,0,0,0,0,0,0,0");
  for (int i = 0; i < 8; ++i) {
    if (kObjTypeFlags[i].lngObjType != plngObjType) continue;
    QStringList flags(8, QStringLiteral("0"));
    flags[i] = QStringLiteral("1");
    return flags.join(u',');
  }
  return QString();
}

qint32 GetObjTypeIndexFromEncObjTypes(const QString& pstrEncObjTypes) {
  for (int i = 0; i < 8; ++i)
    if (pstrEncObjTypes == GetEncObjTypesForObjType(kObjTypeFlags[i].lngObjType)) return i;
  return -1;
}

QString GetEncObjTypesFromForm(const ObjTypeCheckBoxes& pfrmForm) {
  QStringList flags;
  for (int i = 0; i < 8; ++i) flags << (pfrmForm.chkObjTypeValue(i) == 1 ? QStringLiteral("1") : QStringLiteral("0"));
  return flags.join(u',');
}

void SetEncObjTypesToForm(ObjTypeCheckBoxes& pfrmForm, const QString& pstrEncObjTypes) {
  if (!ValidateEncObjTypes(pstrEncObjTypes)) return;
  for (int i = 0; i < 8; ++i) pfrmForm.setChkObjTypeValue(i, FlagAt(pstrEncObjTypes, i));
}

bool ValidateEncObjTypes(const QString& pstrEncObjTypes) {
  QString s = pstrEncObjTypes;
  if (s.isEmpty()) return false;
  if (s.size() == 11) s += QStringLiteral(",0");
  if (s.size() == 13) s += QStringLiteral(",0");
  return s.size() == 15 && s.count(u',') == 7;
}

QString GetObjTypesTextFromEncObjTypes(const QString& pstrEncObjTypes) {
  if (!ValidateEncObjTypes(pstrEncObjTypes)) return QStringLiteral("N/A");
  QStringList names;
  for (int i = 0; i < 8; ++i)
    if (FlagAt(pstrEncObjTypes, i) == 1) names << QString::fromLatin1(kObjTypeFlags[i].szName);
  return names.isEmpty() ? QStringLiteral("N/A") : names.join(QStringLiteral(", "));
}

// ---- code texts -----------------------------------------------------------------

QString GetCompTypeText(qint32 plngCompType) {
  switch (plngCompType) {
    case 0: return QStringLiteral("Data Comparison");
    case 1: return QStringLiteral("Meta-Data Comparison");
    default: return QStringLiteral("N/A");
  }
}

QString GetCompSubTypeText(qint32 plngCompSubType) {
  switch (plngCompSubType) {
    case 10: case 60: return QStringLiteral("All");
    case 20: return QStringLiteral("Bulk");
    case 30: case 50: return QStringLiteral("Selective");
    case 35: return QStringLiteral("Individual");
    case 40: return QStringLiteral("Single Table");
    default: return QStringLiteral("N/A");
  }
}

QString GetCompSubSubTypeText(qint32 plngCompSubSubType) {
  switch (plngCompSubSubType) {
    case 10: case 30: return QStringLiteral("Simple");
    case 20: case 40: return QStringLiteral("Details");
    default: return QStringLiteral("N/A");
  }
}

QString SavedProcessPropertiesText(const QString& pstrName, const SavedProcess& p) {
  const QString nl = QStringLiteral("\r\n");
  QString s = QStringLiteral("Comparison Process Name: ") + pstrName + nl;
  s += QStringLiteral("Comparison Process Id: ") + QString::number(p.Id) + nl;
  s += nl + QStringLiteral("Comparison Type: ") + GetCompTypeText(p.CompType) + nl;
  if (p.CompSubType != 0) s += QStringLiteral("Comparison Sub Type: ") + GetCompSubTypeText(p.CompSubType) + nl;
  if (p.CompSubSubType != 0)
    s += QStringLiteral("Comparison Sub Sub Type: ") + GetCompSubSubTypeText(p.CompSubSubType) + nl;
  if (!p.EncObjTypes.isEmpty()) s += QStringLiteral("Object Types: ") + GetObjTypesTextFromEncObjTypes(p.EncObjTypes) + nl;
  if (p.CompMethod != -1) s += QStringLiteral("Comparison Method: ") + CompMethodText(p.CompMethod) + nl;
  if (p.CompSubType == 30 && p.SelCompCountSource >= 1)
    s += nl + QStringLiteral("Number of objects compared: ") + FormatCount(p.SelCompCountSource) + nl;
  s += nl + QStringLiteral("Source: ") + ShortDisplayName(p.ServerName1, p.DbName1, p.TableName1) + nl;
  s += QStringLiteral("Target: ") + ShortDisplayName(p.ServerName2, p.DbName2, p.TableName2) + nl;
  if (!p.ExportFilePath.isEmpty()) s += nl + QStringLiteral("Export File Path: ") + p.ExportFilePath + nl;
  if (p.ExportType != 0) {
    s += QStringLiteral("Export Type: ") + ExportTypeText(p.ExportType) + nl;
    if (p.CompType == 0 && p.ExportType == 2)
      s += QStringLiteral("Wrap up data in quotation marks: ") + YesNo(p.CSVWrapInQuot) + nl;
  }
  s += nl + QStringLiteral("Automatically print final report: ") + YesNo(p.Print) + nl;
  if (p.ObjId1 > 0) s += nl + QStringLiteral("Source Object Id: ") + QString::number(p.ObjId1) + nl;
  if (p.ObjId2 > 0) s += (p.ObjId1 > 0 ? QString() : nl) + QStringLiteral("Target Object Id: ") + QString::number(p.ObjId2) + nl;
  s += nl + QStringLiteral("Automatically close the program after replaying the comparison: ") + YesNo(p.AutoClose) + nl;
  return s;
}
