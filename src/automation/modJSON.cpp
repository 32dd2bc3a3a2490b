#include "automation/modJSON.h"

#include "automation/modMCP.h"
#include "automation/modResultCollector.h"
#include "core/mdlMain.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <limits>

QString gstrResultsJson;

namespace {

struct SavedCompEntry {
  qint32 Id = 0;
  QString Name;
  QString Source;
  QString Target;
};

const QString kCrLf = QStringLiteral("\r\n");

QString TrimBlanks(const QString& text) {
  qsizetype from = 0, to = text.size();
  while (from < to && text.at(from) == u' ') ++from;
  while (to > from && text.at(to - 1) == u' ') --to;
  return text.mid(from, to - from);
}

// The whole number at the start of a text, blanks before it skipped; 0 when
// there is none. False when it does not fit 32 bits.
bool LeadingId(const QString& text, qint32& id) {
  qsizetype i = 0;
  while (i < text.size() && text.at(i) == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) negative = text.at(i++) == u'-';
  qint64 value = 0;
  for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
    value = value * 10 + (text.at(i).unicode() - u'0');
    if (value > qint64(std::numeric_limits<qint32>::max()) + 1) return false;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min()) return false;
  id = qint32(value);
  return true;
}

// Scans the lines in order; a recognised key before the first "Name=" line or
// an id out of range is a failure with its description.
bool ScanSavedComps(const QStringList& lines, QList<SavedCompEntry>& entries, QString& failure) {
  for (qsizetype n = 0; n < lines.size(); ++n) {
    const QString& line = lines.at(n);
    auto rest = [&line](qsizetype keyLength) { return TrimBlanks(line.mid(keyLength)); };
    auto current = [&]() -> SavedCompEntry* {
      if (entries.isEmpty()) {
        failure = QStringLiteral("Subscript out of range (line %1: a key before the first Name= line)").arg(n + 1);
        return nullptr;
      }
      return &entries.last();
    };
    auto appendPart = [](QString& side, const QString& part) {
      if (!part.isEmpty()) side += QStringLiteral(".") + part;
    };
    if (line.startsWith(u"Name=")) {
      entries.append({0, rest(5), QString(), QString()});
    } else if (line.startsWith(u"Id=")) {
      SavedCompEntry* e = current();
      if (!e) return false;
      qint32 id = 0;
      if (!LeadingId(line.mid(3), id)) {
        failure = QStringLiteral("Overflow (line %1: the id does not fit a 32-bit number)").arg(n + 1);
        return false;
      }
      e->Id = id;
    } else if (line.startsWith(u"ServerName1=") || line.startsWith(u"ServerName2=")) {
      SavedCompEntry* e = current();
      if (!e) return false;
      (line.at(10) == u'1' ? e->Source : e->Target) = rest(12);
    } else if (line.startsWith(u"DbName1=") || line.startsWith(u"DbName2=")) {
      SavedCompEntry* e = current();
      if (!e) return false;
      appendPart(line.at(6) == u'1' ? e->Source : e->Target, rest(8));
    } else if (line.startsWith(u"TableName1=") || line.startsWith(u"TableName2=")) {
      SavedCompEntry* e = current();
      if (!e) return false;
      appendPart(line.at(9) == u'1' ? e->Source : e->Target, rest(11));
    }
  }
  return true;
}

QString SavedCompsJson(const QList<SavedCompEntry>& entries) {
  const QString four = QStringLiteral("    ");
  QString s = kCrLf + QStringLiteral("  { \"saved_comparisons\":") + kCrLf + QStringLiteral("   [ ");
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const SavedCompEntry& e = entries.at(i);
    if (i > 0) s += four + QStringLiteral(",");
    s += kCrLf + four + QStringLiteral("{") + kCrLf;
    s += four + JsonPairNumber(QStringLiteral("id"), e.Id) + QStringLiteral(",") + kCrLf;
    s += four + JsonPairString(QStringLiteral("name"), e.Name) + QStringLiteral(",") + kCrLf;
    s += four + JsonPairString(QStringLiteral("source"), e.Source) + QStringLiteral(",") + kCrLf;
    s += four + JsonPairString(QStringLiteral("target"), e.Target) + kCrLf;
    s += four + QStringLiteral("}") + kCrLf;
  }
  s += QStringLiteral("   ]") + kCrLf + QStringLiteral("  }");
  return s;
}

[[noreturn]] void EndListWithError(const QString& message) {
  AddError(QStringLiteral("ENGINE_ERROR"), message, QString());
  if (IsJsonOutputMode()) WriteJsonFile(gstrJsonOut, QString());
  UnloadAllForms();
  ExitWithStatus();
}

}  // namespace

QString BuildSavedCompsJsonFromFile(const QString& pstrIniPath, QString& pstrError) {
  pstrError.clear();
  if (pstrIniPath.isEmpty() || !QFileInfo(pstrIniPath).isFile()) {
    pstrError = QStringLiteral("File missing: ") + pstrIniPath;
    return QString();
  }
  QFile file(pstrIniPath);
  if (!file.open(QIODevice::ReadOnly))
    EndListWithError(QStringLiteral("ListSavedComps failed: ") + file.errorString());
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  const QStringList lines = file.size() > 0 ? text.split(u'\n') : QStringList();
  if (lines.isEmpty()) {
    pstrError = QStringLiteral("File is empty: ") + pstrIniPath;
    return QString();
  }
  QList<SavedCompEntry> entries;
  QString failure;
  if (!ScanSavedComps(lines, entries, failure)) EndListWithError(QStringLiteral("ListSavedComps failed: ") + failure);
  if (entries.isEmpty()) {
    pstrError = QStringLiteral("There are no saved comparisons");
    return QString();
  }
  return SavedCompsJson(entries);
}

void ListSavedCompsFromFile(const QString& pstrIniPath) {
  QString error;
  const QString results = BuildSavedCompsJsonFromFile(pstrIniPath, error);
  if (!error.isEmpty() || results.isEmpty()) {
    QString message = QStringLiteral("ListSavedComps failed: no list of saved comparisons");
    if (!error.isEmpty()) message += QStringLiteral(" Error: ") + error;
    EndListWithError(message);
  }
  // Without /JsonOut the write fails and the run ends with status 6.
  WriteJsonFile(gstrJsonOut, results);
}

QString BuildSavedCompsJson(QString& pstrError) { return BuildSavedCompsJsonFromFile(gstrIniComps, pstrError); }

void ListSavedComps() { ListSavedCompsFromFile(gstrIniComps); }
