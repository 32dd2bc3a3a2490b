#include "platform/profile/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

namespace {

enum class LineKind { Other, Section, Key };

struct ParsedLine {
  LineKind kind = LineKind::Other;
  QString name;
  QString value;
};

ParsedLine parseLine(const QString& line) {
  const QString t = line.trimmed();
  if (t.startsWith(u'[')) {
    const qsizetype close = t.indexOf(u']');
    if (close > 0) return {LineKind::Section, t.mid(1, close - 1).trimmed(), {}};
  }
  if (t.isEmpty() || t.startsWith(u';')) return {};
  const qsizetype eq = t.indexOf(u'=');
  if (eq < 0) return {};
  return {LineKind::Key, t.left(eq).trimmed(), t.mid(eq + 1).trimmed()};
}

bool sameName(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A file without any write permission is read-only, for every user (root too).
bool isWritableFile(const QString& fileName) {
  const QFileDevice::Permissions anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
  return QFileInfo(fileName).isWritable() && (QFile::permissions(fileName) & anyWrite);
}

// The file as lines, with what is needed to write it back as it was.
struct ProfileDocument {
  bool exists = false;
  bool bom = false;
  QString eol = QStringLiteral("\n");
  QStringList lines;
  QByteArray original;

  static ProfileDocument load(const QString& fileName) {
    ProfileDocument doc;
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) return doc;
    doc.exists = true;
    doc.original = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(doc.original);
    if (utf8.hasError()) text = QString::fromLatin1(doc.original);
    if (text.startsWith(QChar(0xFEFF))) {
      doc.bom = true;
      text.remove(0, 1);
    }
    const qsizetype lf = text.indexOf(u'\n');
    if (lf > 0 && text.at(lf - 1) == u'\r') doc.eol = QStringLiteral("\r\n");
    if (text.isEmpty()) return doc;
    if (text.endsWith(u'\n')) text.chop(1);
    doc.lines = text.split(u'\n');
    for (QString& l : doc.lines)
      if (l.endsWith(u'\r')) l.chop(1);
    return doc;
  }

  QByteArray bytes() const {
    QString text = bom ? QString(QChar(0xFEFF)) : QString();
    for (const QString& l : lines) text += l + eol;
    return text.toUtf8();
  }

  bool save(const QString& fileName) const {
    const QByteArray data = bytes();
    if (exists && data == original) return true;
    if (exists && !isWritableFile(fileName)) return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(data) != data.size()) {
      file.cancelWriting();
      return false;
    }
    return file.commit();
  }

  // Index of the header line of the first section of that name, or -1.
  qsizetype findSection(const QString& name) const {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      const ParsedLine p = parseLine(lines.at(i));
      if (p.kind == LineKind::Section && sameName(p.name, name)) return i;
    }
    return -1;
  }

  // One past the last line of the section whose header is at `header`.
  qsizetype sectionEnd(qsizetype header) const {
    for (qsizetype i = header + 1; i < lines.size(); ++i)
      if (parseLine(lines.at(i)).kind == LineKind::Section) return i;
    return lines.size();
  }

  qsizetype findKey(qsizetype header, const QString& key) const {
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
      const ParsedLine p = parseLine(lines.at(i));
      if (p.kind == LineKind::Key && sameName(p.name, key)) return i;
    }
    return -1;
  }
};

QString unquoted(const QString& value) {
  if (value.size() >= 2) {
    const QChar first = value.front();
    if ((first == u'"' || first == u'\'') && value.back() == first) return value.mid(1, value.size() - 2);
  }
  return value;
}

QString withoutTrailingBlanks(QString text) {
  while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
  return text;
}

qint32 storeValue(const QString& text, qint32 size, QString& returned) {
  returned = size > 0 ? text.left(size - 1) : QString();
  return qint32(returned.size());
}

qint32 storeList(const QStringList& names, qint32 size, QString& returned) {
  QString list;
  for (const QString& n : names) list += n + QChar(0);
  if (list.size() + 1 <= size) {
    returned = list;
  } else {
    returned = size > 2 ? list.left(size - 2) : QString();
  }
  return qint32(returned.size());
}

bool hasLineBreak(const QString& s) {
  return s.contains(u'\r') || s.contains(u'\n');
}

}  // namespace

qint32 GetPrivateProfileString(const ProfileName& section, const ProfileName& key, const QString& def,
                               QString& returned, qint32 size, const QString& fileName) {
  const ProfileDocument doc = ProfileDocument::load(fileName);
  const QString fallback = withoutTrailingBlanks(def);

  if (!section) {
    QStringList names;
    for (const QString& l : doc.lines) {
      const ParsedLine p = parseLine(l);
      if (p.kind == LineKind::Section) names << p.name;
    }
    return storeList(names, size, returned);
  }

  const qsizetype header = doc.findSection(*section);
  if (header < 0) return storeValue(fallback, size, returned);

  if (!key) {
    QStringList names;
    const qsizetype end = doc.sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
      const ParsedLine p = parseLine(doc.lines.at(i));
      if (p.kind == LineKind::Key) names << p.name;
    }
    return storeList(names, size, returned);
  }

  const qsizetype line = doc.findKey(header, *key);
  if (line < 0) return storeValue(fallback, size, returned);
  return storeValue(unquoted(parseLine(doc.lines.at(line)).value), size, returned);
}

qint32 GetPrivateProfileInt(const QString& section, const QString& key, qint32 def, const QString& fileName) {
  QString text;
  if (GetPrivateProfileString(section, key, QString(), text, 64, fileName) == 0) return def;
  qsizetype i = 0;
  while (i < text.size() && text.at(i).isSpace()) ++i;
  bool negative = false;
  if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) negative = text.at(i++) == u'-';
  quint32 value = 0;
  for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
    value = value * 10u + quint32(text.at(i).unicode() - u'0');
  if (negative) value = 0u - value;
  return qint32(value);
}

bool WritePrivateProfileString(const ProfileName& section, const ProfileName& key, const ProfileName& value,
                               const QString& fileName) {
  if (fileName.isEmpty() || !section) return false;
  const QString sectionName = section->trimmed();
  if (sectionName.contains(u']') || hasLineBreak(sectionName)) return false;

  ProfileDocument doc = ProfileDocument::load(fileName);

  if (!key) {
    for (qsizetype header = doc.findSection(sectionName); header >= 0; header = doc.findSection(sectionName))
      doc.lines.remove(header, doc.sectionEnd(header) - header);
    return !doc.exists || doc.save(fileName);
  }

  const QString keyName = key->trimmed();
  if (keyName.contains(u'=') || hasLineBreak(keyName) || keyName.startsWith(u'[') || keyName.startsWith(u';'))
    return false;

  qsizetype header = doc.findSection(sectionName);
  if (!value) {
    if (header < 0) return true;
    const qsizetype line = doc.findKey(header, keyName);
    if (line < 0) return true;
    doc.lines.removeAt(line);
    return doc.save(fileName);
  }

  QString text = *value;
  const qsizetype nul = text.indexOf(QChar(0));
  if (nul >= 0) text.truncate(nul);
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');

  if (header < 0) {
    if (!doc.lines.isEmpty() && !doc.lines.back().trimmed().isEmpty()) doc.lines << QString();
    doc.lines << u'[' + sectionName + u']' << keyName + u'=' + text;
    return doc.save(fileName);
  }

  const qsizetype line = doc.findKey(header, keyName);
  if (line >= 0) {
    // The name keeps the spelling it has in the file.
    doc.lines[line] = parseLine(doc.lines.at(line)).name + u'=' + text;
    return doc.save(fileName);
  }
  qsizetype insertAt = header + 1;
  const qsizetype end = doc.sectionEnd(header);
  for (qsizetype i = header + 1; i < end; ++i)
    if (parseLine(doc.lines.at(i)).kind == LineKind::Key) insertAt = i + 1;
  doc.lines.insert(insertAt, keyName + u'=' + text);
  return doc.save(fileName);
}
