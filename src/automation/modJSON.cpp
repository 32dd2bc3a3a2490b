#include "automation/modJSON.h"

#include "automation/modMCP.h"
#include "automation/modResultCollector.h"
#include "automation/modSavedProcess.h"
#include "core/mdlMain.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QStringList>
#include <limits>
#include <optional>
#include <utility>

QString gstrResultsJson;

namespace {

struct SavedCompEntry {
  qint32 Id = 0;
  QString Name;
  QString Source;
  QString Target;
  // What decides whether it can be run.
  std::optional<QString> IdText;
  std::optional<QString> CompType;
  std::optional<QString> CompMethod;
  bool Named = false;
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

// Scans the lines in order. An entry begins at a "Name=" line; the key lines
// of a section that come before its "Name=" line belong to it too. An entry
// that cannot be run (no valid id, no known type or method, the id of an
// earlier entry, or no name at all) is left out, and named in `leftOut` with
// the reason: one bad entry never hides the others.
void ScanSavedComps(const QStringList& lines, QList<SavedCompEntry>& entries,
                    QList<std::pair<QString, QString>>& leftOut) {
  QList<SavedCompEntry> scanned;
  QString section;
  bool inSection = false;  // the current section's entry is the last one scanned
  for (const QString& line : lines) {
    auto rest = [&line](qsizetype keyLength) { return TrimBlanks(line.mid(keyLength)); };
    auto current = [&]() -> SavedCompEntry* {
      if (!inSection) {
        // Keys of a section before its Name= line, or of no section at all.
        scanned.append(SavedCompEntry{});
        scanned.last().Name = section;
        inSection = true;
      }
      return &scanned.last();
    };
    auto appendPart = [](QString& side, const QString& part) {
      if (!part.isEmpty()) side += QStringLiteral(".") + part;
    };
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(u'[') && trimmed.indexOf(u']') > 0) {
      section = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
      inSection = false;
    } else if (line.startsWith(u"Name=")) {
      if (!inSection || scanned.last().Named) {
        scanned.append(SavedCompEntry{});
        inSection = true;
      }
      scanned.last().Name = rest(5);
      scanned.last().Named = true;
    } else if (line.startsWith(u"Id=")) {
      SavedCompEntry* e = current();
      e->IdText = line.mid(3);
      qint32 id = 0;
      e->Id = LeadingId(line.mid(3), id) ? id : 0;
    } else if (line.startsWith(u"CompType=")) {
      current()->CompType = line.mid(9);
    } else if (line.startsWith(u"CompMethod=")) {
      current()->CompMethod = line.mid(11);
    } else if (line.startsWith(u"ServerName1=") || line.startsWith(u"ServerName2=")) {
      (line.at(10) == u'1' ? current()->Source : current()->Target) = rest(12);
    } else if (line.startsWith(u"DbName1=") || line.startsWith(u"DbName2=")) {
      SavedCompEntry* e = current();
      appendPart(line.at(6) == u'1' ? e->Source : e->Target, rest(8));
    } else if (line.startsWith(u"TableName1=") || line.startsWith(u"TableName2=")) {
      SavedCompEntry* e = current();
      appendPart(line.at(9) == u'1' ? e->Source : e->Target, rest(11));
    }
  }
  QHash<qint32, QString> firstWithId;
  for (const SavedCompEntry& e : scanned) {
    QString defect = e.Named ? SavedProcessDefectOfTexts(e.IdText, e.CompType, e.CompMethod)
                             : QStringLiteral("it has no Name= line");
    if (defect.isEmpty() && firstWithId.contains(e.Id))
      defect = QStringLiteral("its id %1 is that of saved comparison '%2'").arg(e.Id).arg(firstWithId.value(e.Id));
    if (!defect.isEmpty()) {
      leftOut.append({e.Name, QStringLiteral("Saved comparison '%1' left out: %2.").arg(e.Name, defect)});
      continue;
    }
    firstWithId.insert(e.Id, e.Name);
    entries << e;
  }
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
  if (entries.isEmpty()) s += kCrLf;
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
  // Nothing saved yet, or everything deleted: an empty list.
  if (pstrIniPath.isEmpty() || !QFileInfo(pstrIniPath).isFile()) return SavedCompsJson({});
  QFile file(pstrIniPath);
  if (!file.open(QIODevice::ReadOnly))
    EndListWithError(QStringLiteral("ListSavedComps failed: ") + file.errorString());
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  if (text.endsWith(u'\n')) text.chop(1);
  const QStringList lines = file.size() > 0 ? text.split(u'\n') : QStringList();
  QList<SavedCompEntry> entries;
  QList<std::pair<QString, QString>> leftOut;
  ScanSavedComps(lines, entries, leftOut);
  for (const auto& [name, why] : leftOut) AddWarning(QStringLiteral("BAD_SAVED_COMP"), why, name);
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
