#include "StandinTemporary.h"

#include <QRegularExpression>

#include <atomic>

namespace {

Token named(TokKind kind, const QString& value, int pos) {
  Token t;
  t.kind = kind;
  t.value = value;
  t.text = kind == TokKind::Quoted ? u'[' + value + u']' : value;
  t.pos = pos;
  return t;
}

}  // namespace

QString NewTemporarySuffix() {
  static std::atomic<qulonglong> next{1};
  return QStringLiteral("%1").arg(next++, 12, 16, QLatin1Char('0')).toUpper();
}

QString TemporaryTableName(const QString& name, const QString& suffix) {
  return name.leftJustified(116, u'_') + suffix;
}

bool IsTemporaryName(const Token& t) {
  return t.isName() && t.value.size() > 1 && t.value.startsWith(u'#');
}

Tokens WithTemporaryNames(const Tokens& s, int b, int e, const QString& suffix, bool inTempdb) {
  Tokens out;
  out.reserve(e - b + 8);
  for (int i = b; i < e; ++i) {
    const Token& t = s[i];
    const bool qualified = i > b && s[i - 1].kind == TokKind::Dot;  // x.#t: not ours to rename
    // tempdb..#t written so: whether SQL Server takes it for the session's #t is
    // not on its pages (a name tempdb holds, 128 characters long, is ours).
    if (IsTemporaryName(t) && qualified && !t.value.startsWith(QLatin1String("##")) && t.value.size() <= 116)
      throw StandinError::unsupported(QStringLiteral("temporary table %1 named with its database or schema").arg(t.value),
                                      TokenText(s, b, e));
    if (!IsTemporaryName(t) || qualified) {
      out << t;
      continue;
    }
    // ##t: one table of that name in tempdb for every session.
    const bool global = t.value.startsWith(QLatin1String("##"));
    if (!global && t.value.size() > 116)
      throw StandinError(193, QStringLiteral("42000"),
                         QStringLiteral("The object or column name starting with '%1' is too long. The maximum length "
                                        "is 116 characters.")
                             .arg(t.value.left(116)),
                         15);
    const Token table = named(TokKind::Quoted, global ? t.value : TemporaryTableName(t.value, suffix), t.pos);
    if (i + 1 < e && s[i + 1].kind == TokKind::Dot) {  // #t.a
      out << table;
      continue;
    }
    if (!inTempdb) out << named(TokKind::Word, QStringLiteral("tempdb"), t.pos) << named(TokKind::Dot, QStringLiteral("."), t.pos);
    out << named(TokKind::Word, QStringLiteral("dbo"), t.pos) << named(TokKind::Dot, QStringLiteral("."), t.pos) << table;
  }
  return out;
}

StandinError WithWrittenNames(const StandinError& e, const QString& suffix) {
  static const QRegularExpression global(QStringLiteral(R"(tempdb\.dbo\.(##))"), QRegularExpression::CaseInsensitiveOption);
  if (!e.message().contains(suffix) && !e.message().contains(global)) return e;
  const QRegularExpression held(QStringLiteral(R"((?:tempdb\.dbo\.)?(#[^\s'\]]*?)_*%1)").arg(suffix),
                                QRegularExpression::CaseInsensitiveOption);
  QString message = e.message();
  message.replace(held, QStringLiteral("\\1"));
  message.replace(global, QStringLiteral("\\1"));
  StandinError out(e.number(), e.sqlState(), message, e.severity());
  out.setState(e.state());
  out.setLine(e.line());
  for (const StandinError& f : e.following()) out.addFollowing(WithWrittenNames(f, suffix));
  return out;
}
