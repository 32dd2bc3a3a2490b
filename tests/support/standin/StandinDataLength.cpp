#include "StandinDataLength.h"

#include <QHash>
#include <QSet>

#include "StandinCollationConflict.h"
#include "StandinConcat.h"
#include "StandinDecimal.h"
#include "StandinError.h"
#include "StandinStoredValues.h"

namespace {

// The scale of a declaration such as datetime2(3); 7 when it names none.
int declaredScale(const QString& decl) {
  const int open = int(decl.indexOf(u'('));
  if (open < 0) return 7;
  bool ok = false;
  const int scale = decl.mid(open + 1).section(u')', 0, 0).trimmed().toInt(&ok);
  return ok ? scale : 7;
}

// Storage bytes of a fixed-size type ("Data types" pages: int, decimal and
// numeric by precision, date and time types by fractional scale); 0 when it
// has none.
int fixedSize(const QString& name, const QString& decl) {
  static const QHash<QString, int> sizes = {
      {"int", 4},      {"bigint", 8}, {"smallint", 2}, {"tinyint", 1}, {"bit", 1},      {"float", 8},
      {"real", 4},     {"money", 8},  {"smallmoney", 4}, {"datetime", 8}, {"smalldatetime", 4}, {"date", 3},
      {"uniqueidentifier", 16}};
  if (sizes.contains(name)) return sizes.value(name);
  if (name == QLatin1String("numeric")) {
    ExactType e;
    if (!ExactTypeOf(name, decl, &e)) return 0;
    return e.precision <= 9 ? 5 : e.precision <= 19 ? 9 : e.precision <= 28 ? 13 : 17;
  }
  const int scale = declaredScale(decl);
  const int extra = scale <= 2 ? 0 : scale <= 4 ? 1 : 2;
  if (name == QLatin1String("time")) return 3 + extra;
  if (name == QLatin1String("datetime2")) return 6 + extra;
  if (name == QLatin1String("datetimeoffset")) return 8 + extra;
  return 0;
}

bool nationalText(const QString& name) {
  return name == QLatin1String("nchar") || name == QLatin1String("nvarchar") || name == QLatin1String("ntext");
}
bool codePageText(const QString& name) {
  return name == QLatin1String("char") || name == QLatin1String("varchar") || name == QLatin1String("text");
}

class Lengths {
public:
  Lengths(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables, const QString& original)
      : t(t), host(host), tables(tables), original(original) {}

  // The type name of [from, to): string functions that keep their input's
  // type looked through, text joined by + nvarchar when any part is.
  QString typeOf(int from, int to, QString* decl) const {
    while (to - from >= 2 && t[from].kind == TokKind::LParen && MatchingParen(t, from) == to - 1) ++from, --to;
    if (from >= to) return {};
    static const QSet<QString> keeping = {"upper", "lower", "ltrim", "rtrim", "trim", "left", "right", "substring",
                                          "sqlsubstring", "reverse", "replicate", "stuff", "replace"};
    if (t[from].kind == TokKind::Word && from + 1 < to && t[from + 1].kind == TokKind::LParen &&
        MatchingParen(t, from + 1) == to - 1 && keeping.contains(t[from].text.toLower())) {
      int end = from + 2;
      for (int d = 0; end < to - 1; ++end) {
        if (t[end].kind == TokKind::LParen) ++d;
        if (t[end].kind == TokKind::RParen) --d;
        if (d == 0 && t[end].kind == TokKind::Comma) break;
      }
      return typeOf(from + 2, end, decl);
    }
    const ExpressionType whole = TypeOfExpression(t, host, tables, from, to);
    *decl = whole.decl;
    if (!codePageText(whole.name) && !nationalText(whole.name)) return whole.name;
    // Text: nvarchar when any term of a concatenation is.
    QString out = whole.name;
    int start = from;
    for (int k = from, d = 0; k <= to; ++k) {
      if (k < to && t[k].kind == TokKind::LParen) ++d;
      if (k < to && t[k].kind == TokKind::RParen) --d;
      if (k == to || (d == 0 && t[k].isOp("+") && k > from)) {
        if (start < k && k - start < to - from) {
          QString termDecl;
          const QString term = typeOf(start, k, &termDecl);
          if (term.isEmpty()) return {};
          if (nationalText(term)) out = term;
        }
        start = k + 1;
      }
    }
    return out;
  }

  void run() {
    for (int i = 0; i + 1 < t.size(); ++i) {
      if (!t[i].is("DATALENGTH") || t[i + 1].kind != TokKind::LParen) continue;
      if (i > 0 && t[i - 1].kind == TokKind::Dot) continue;
      const int close = MatchingParen(t, i + 1);
      if (close < 0) continue;
      const int from = i + 2, to = close;
      if (to == from + 1 && t[from].is("NULL")) continue;  // NULL
      QString decl;
      const QString type = typeOf(from, to, &decl);
      if (nationalText(type) || type == QLatin1String("binary") || type == QLatin1String("varbinary") ||
          type == QLatin1String("image") || type == QLatin1String("timestamp") || type == QLatin1String("rowversion"))
        continue;  // datalength(): two bytes a UTF-16 unit, a blob's bytes
      if (codePageText(type)) {
        const SiCollationLabel l = CollationLabeler(t, host, tables, original).label(from, to);
        const bool labelled = l.kind == SiCollationLabel::Implicit || l.kind == SiCollationLabel::Explicit;
        if (l.kind == SiCollationLabel::NoCollation || l.kind == SiCollationLabel::Unknown ||
            (labelled && !CollationCodePage1252(l.collation) &&
             !l.collation.contains(QLatin1String("_UTF8"), Qt::CaseInsensitive)))
          refuse(QStringLiteral("DATALENGTH of text of a code page not known here"));
        const bool utf8 = labelled && l.collation.contains(QLatin1String("_UTF8"), Qt::CaseInsensitive);
        t[i] = SynthToken(utf8 ? QStringLiteral("sqlbytes") : QStringLiteral("length"));
        continue;
      }
      const int size = fixedSize(type, decl);
      if (size == 0) refuse(QStringLiteral("DATALENGTH of an expression of a type not known here"));
      // CASE WHEN (x) IS NULL THEN NULL ELSE size END
      t[i] = SynthToken(QStringLiteral("WHEN"));
      t.insert(i, SynthToken(QStringLiteral("CASE")));
      const int after = close + 2;
      const QStringList tail = {"IS", "NULL", "THEN", "NULL", "ELSE"};
      int at = after;
      for (const QString& w : tail) t.insert(at++, SynthToken(w));
      t.insert(at++, SynthToken(QString::number(size), TokKind::Number));
      t.insert(at++, SynthToken(QStringLiteral("END")));
      i = at - 1;
    }
  }

private:
  [[noreturn]] void refuse(const QString& why) const { throw StandinError::unsupported(why, original); }

  Tokens& t;
  RewriteHost& host;
  const QVector<SiTableRef>& tables;
  const QString& original;
};

}  // namespace

void TypeDataLengths(Tokens& t, RewriteHost& host, const QVector<SiTableRef>& tables, const QString& original) {
  Lengths(t, host, tables, original).run();
}
