#include "platform/registry/RegistryStore.h"

#include "platform/fso/AtomicWrite.h"
#include "platform/paths/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringDecoder>
#include <QStringList>

namespace {

constexpr const char* kMagic = "QVXREG 1";

struct Entry {
  QString name;  // as first written
  RegValue value;
};

struct Key {
  QString path;  // as first created
  QMap<QString, Entry> values;  // by folded name
};

struct Data {
  QMap<QString, Key> keys;  // by folded path
};

RegistryProblemReporter g_reporter;
QString g_lastReported;

QString Fold(const QString& s) { return s.toCaseFolded(); }

QString NormalizePath(const QString& keyPath) {
  return keyPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// '%' and control characters as %XX, so every item stays on one line and
// tab-separated fields cannot run into each other.
QString Escape(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s) {
    if (c == QLatin1Char('%') || c.unicode() < 0x20 || c.unicode() == 0x7f) {
      out += QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper().rightJustified(2, QLatin1Char('0'));
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<QString> Unescape(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c.unicode() < 0x20) return std::nullopt;
    if (c != QLatin1Char('%')) {
      out += c;
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    bool ok = false;
    const uint code = s.mid(i + 1, 2).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    out += QChar(static_cast<char16_t>(code));
    i += 2;
  }
  return out;
}

Key& EnsureKey(Data& d, const QString& path) {
  // Every key above exists too, as in the registry.
  const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  QString sofar;
  for (const QString& p : parts) {
    sofar = sofar.isEmpty() ? p : sofar + QLatin1Char('\\') + p;
    const QString f = Fold(sofar);
    if (!d.keys.contains(f)) d.keys.insert(f, Key{sofar, {}});
  }
  const QString f = Fold(path);
  if (!d.keys.contains(f)) d.keys.insert(f, Key{path, {}});
  return d.keys[f];
}

// Parses the file text; on failure returns nullopt and the reason.
std::optional<Data> Parse(const QString& text, QString* why) {
  QStringList lines = text.split(QStringLiteral("\n"));
  for (QString& l : lines) {
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  }
  if (lines.isEmpty() || lines.front() != QLatin1String(kMagic)) {
    *why = QStringLiteral("unknown format");
    return std::nullopt;
  }
  Data d;
  Key* current = nullptr;
  for (qsizetype n = 1; n < lines.size(); ++n) {
    const QString& line = lines[n];
    const QString where = QStringLiteral("line %1").arg(n + 1);
    if (line.isEmpty()) continue;
    if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
      const auto path = Unescape(line.mid(1, line.size() - 2));
      if (!path) { *why = where; return std::nullopt; }
      current = &EnsureKey(d, NormalizePath(*path));
      continue;
    }
    const QStringList f = line.split(QLatin1Char('\t'));
    if (!current || f.size() != 3) { *why = where; return std::nullopt; }
    const auto name = Unescape(f[1]);
    const auto data = Unescape(f[2]);
    if (!name || !data) { *why = where; return std::nullopt; }
    RegValue v;
    if (f[0] == QLatin1String("sz")) {
      v = RegValue::Sz(*data);
    } else if (f[0] == QLatin1String("dword")) {
      bool ok = false;
      const uint num = data->toUInt(&ok);
      if (!ok) { *why = where; return std::nullopt; }
      v = RegValue::DWord(num);
    } else {
      *why = where;
      return std::nullopt;
    }
    current->values.insert(Fold(*name), Entry{*name, v});
  }
  return d;
}

QByteArray Serialize(const Data& d) {
  QString out = QLatin1String(kMagic) + QLatin1Char('\n');
  for (const Key& k : d.keys) {
    out += QStringLiteral("\n[") + Escape(k.path) + QStringLiteral("]\n");
    for (const Entry& e : k.values) {
      const bool sz = e.value.type == RegType::Sz;
      out += (sz ? QLatin1String("sz") : QLatin1String("dword")) + QLatin1Char('\t') + Escape(e.name) +
             QLatin1Char('\t') + (sz ? Escape(e.value.text) : QString::number(e.value.number)) +
             QLatin1Char('\n');
    }
  }
  return out.toUtf8();
}

QString ProblemMessage(const QString& path, const QString& why) {
  if (why.isEmpty()) return {};
  return QStringLiteral(
             "The settings store %1 cannot be read (%2); settings are not saved "
             "until the file is repaired or removed.")
      .arg(QDir::toNativeSeparators(path), why);
}

void Report(const QString& path, const QString& why) {
  if (why.isEmpty()) {
    g_lastReported.clear();
    return;
  }
  const QString msg = ProblemMessage(path, why);
  if (msg == g_lastReported) return;
  g_lastReported = msg;
  if (g_reporter) g_reporter(msg);
}

// A missing file is an empty store; anything unreadable is a problem.
std::optional<Data> Load(const QString& path, QString* why) {
  why->clear();
  QFile f(path);
  if (!f.exists()) return Data{};
  if (!f.open(QIODevice::ReadOnly)) {
    *why = f.errorString();
    return std::nullopt;
  }
  const QByteArray bytes = f.readAll();
  if (f.error() != QFileDevice::NoError) {
    *why = f.errorString();
    return std::nullopt;
  }
  // Stateless: a file cut inside a character is an error, not a pending byte.
  QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = dec(bytes);
  if (dec.hasError()) {
    *why = QStringLiteral("not UTF-8 text");
    return std::nullopt;
  }
  return Parse(text, why);
}

std::optional<Data> LoadReported(const QString& path) {
  QString why;
  auto d = Load(path, &why);
  Report(path, why);
  return d;
}

// Read, change and write back under the lock, so two running copies of the
// program do not lose each other's changes.
template <class Fn>
RegStatus Modify(const QString& path, Fn change) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return RegStatus::WriteFailed;
  FileUpdateLock lock(path);
  if (!lock.locked()) return RegStatus::WriteFailed;
  auto d = LoadReported(path);
  if (!d) return RegStatus::StoreUnreadable;
  const RegStatus st = change(*d);
  if (st != RegStatus::Ok) return st;
  // It holds the protected passwords: no other user may read it, whatever
  // mode an earlier build gave the file.
  return ReplaceFileAtomically(path, Serialize(*d), FileAccess::Private) ? RegStatus::Ok : RegStatus::WriteFailed;
}

}  // namespace

RegistryStore::RegistryStore(QString filePath) : m_path(std::move(filePath)) {}

RegistryStore RegistryStore::User() {
  return RegistryStore(QDir(ProgramConfigFolder()).filePath(QStringLiteral("registry.dat")));
}

bool RegistryStore::keyExists(const QString& keyPath) const {
  const auto d = LoadReported(m_path);
  return d && d->keys.contains(Fold(NormalizePath(keyPath)));
}

std::optional<RegValue> RegistryStore::value(const QString& keyPath, const QString& name) const {
  const auto d = LoadReported(m_path);
  if (!d) return std::nullopt;
  const auto k = d->keys.constFind(Fold(NormalizePath(keyPath)));
  if (k == d->keys.constEnd()) return std::nullopt;
  const auto v = k->values.constFind(Fold(name));
  if (v == k->values.constEnd()) return std::nullopt;
  return v->value;
}

RegStatus RegistryStore::createKey(const QString& keyPath) {
  const QString path = NormalizePath(keyPath);
  return Modify(m_path, [&](Data& d) {
    EnsureKey(d, path);
    return RegStatus::Ok;
  });
}

RegStatus RegistryStore::setValue(const QString& keyPath, const QString& name, const RegValue& value) {
  const QString path = NormalizePath(keyPath);
  return Modify(m_path, [&](Data& d) {
    Key& k = EnsureKey(d, path);
    const QString f = Fold(name);
    const QString shown = k.values.contains(f) ? k.values[f].name : name;
    k.values.insert(f, Entry{shown, value});
    return RegStatus::Ok;
  });
}

RegStatus RegistryStore::deleteKey(const QString& keyPath) {
  const QString path = NormalizePath(keyPath);
  if (path.isEmpty()) return RegStatus::NotFound;
  return Modify(m_path, [&](Data& d) {
    const QString f = Fold(path);
    if (!d.keys.contains(f)) return RegStatus::NotFound;
    const QString below = f + QLatin1Char('\\');
    for (auto it = d.keys.constBegin(); it != d.keys.constEnd(); ++it) {
      if (it.key().startsWith(below)) return RegStatus::HasSubkeys;
    }
    d.keys.remove(f);
    return RegStatus::Ok;
  });
}

QString RegistryStore::problem() const {
  QString why;
  Load(m_path, &why);
  Report(m_path, why);
  return ProblemMessage(m_path, why);
}

void SetRegistryProblemReporter(RegistryProblemReporter reporter) {
  g_reporter = std::move(reporter);
  g_lastReported.clear();
}
