#include "StandinMoreBuiltins.h"

#include <QSet>

#include "StandinError.h"

namespace {

// The arguments [first, end) of the call whose parenthesis opens at `open`; empty when it is not closed.
QVector<std::pair<int, int>> callArguments(const Tokens& t, int open, int* closeOut) {
  QVector<std::pair<int, int>> out;
  const int close = MatchingParen(t, open);
  *closeOut = close;
  if (close < 0) return out;
  int start = open + 1;
  for (int k = open + 1; k < close; ++k) {
    if (t[k].kind == TokKind::LParen) {
      k = MatchingParen(t, k);
      if (k < 0) return {};
    } else if (t[k].is("CASE")) {
      k = MatchingEnd(t, k);
      if (k < 0) return {};
    } else if (t[k].kind == TokKind::Comma) {
      out.push_back({start, k});
      start = k + 1;
    }
  }
  out.push_back({start, close});
  return out;
}

Tokens word(const char* w) { return {SynthToken(QString::fromLatin1(w))}; }

bool nullConstant(const Tokens& t, std::pair<int, int> arg) { return arg.second == arg.first + 1 && t[arg.first].is("NULL"); }

// Whether [from, to) is a predicate: a comparison, LIKE, IN, BETWEEN, IS,
// EXISTS, NOT, AND or OR outside parentheses, or a parenthesized one.
bool predicate(const Tokens& t, int from, int to) {
  static const QSet<QString> ops = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
  for (int k = from; k < to; ++k) {
    if (t[k].kind == TokKind::LParen) {
      const int close = MatchingParen(t, k);
      if (close < 0) return false;
      if (k == from && close == to - 1) return predicate(t, from + 1, to - 1);
      k = close;
      continue;
    }
    if (t[k].is("CASE")) {
      k = MatchingEnd(t, k);
      if (k < 0) return false;
      continue;
    }
    if ((t[k].kind == TokKind::Op && ops.contains(t[k].text)) || t[k].is("LIKE") || t[k].is("IN") ||
        t[k].is("BETWEEN") || t[k].is("IS") || t[k].is("EXISTS") || t[k].is("NOT") || t[k].is("AND") || t[k].is("OR"))
      return true;
  }
  return false;
}

// "DATETIME2FROMPARTS", "TIMEFROMPARTS", "DATETIMEOFFSETFROMPARTS": the precision is an integer
// literal. Read from the statement as written: a variable there has its
// value in the tokens by now.
void literalPrecisions(const QString& original) {
  const Tokens w = Significant(Tokenize(original));
  for (int i = 0; i + 1 < w.size(); ++i) {
    if (!(w[i].is("DATETIME2FROMPARTS") || w[i].is("TIMEFROMPARTS") || w[i].is("DATETIMEOFFSETFROMPARTS")) ||
        w[i + 1].kind != TokKind::LParen)
      continue;
    const int close = MatchingParen(w, i + 1);
    if (close > i + 2 && (w[close - 1].kind != TokKind::Number || w[close - 2].kind != TokKind::Comma))
      throw StandinError::unsupported(
          QStringLiteral("%1 of a precision other than a constant of 0 to 7").arg(w[i].text.toUpper()), original);
  }
}

}  // namespace

// "IIF (Transact-SQL)": a shorthand for CASE, of the type of highest
// precedence of its two results; "CHOOSE (Transact-SQL)": an index into
// its values, converted to int, NULL outside them.
void RewriteChoiceCalls(Tokens& t, const QString& original) {
  for (int i = int(t.size()) - 2; i >= 0; --i) {
    if (t[i].kind != TokKind::Word || t[i + 1].kind != TokKind::LParen) continue;
    if (i > 0 && t[i - 1].kind == TokKind::Dot) continue;  // a user function
    if (t[i].is("DATETIME2FROMPARTS") || t[i].is("TIMEFROMPARTS") || t[i].is("DATETIMEOFFSETFROMPARTS")) {
      literalPrecisions(original);
      continue;
    }
    const bool iif = t[i].is("IIF");
    if (!iif && !t[i].is("CHOOSE")) continue;
    int close = -1;
    const auto args = callArguments(t, i + 1, &close);
    if (close < 0) continue;  // the parser names the unclosed parenthesis
    for (const auto& [from, to] : args)
      if (from >= to)
        throw StandinError::unsupported(QStringLiteral("%1 with an empty argument").arg(t[i].text.toUpper()), original);
    if (iif ? args.size() != 3 : args.size() < 2)
      throw StandinError::unsupported(QStringLiteral("%1 of %2 arguments").arg(t[i].text.toUpper()).arg(args.size()),
                                      original);
    // A condition that is no predicate is a syntax error whose token the
    // stand-in cannot name; results all NULL constants an error whose number
    // the pages do not give.
    if (iif && !predicate(t, args[0].first, args[0].second))
      throw StandinError::unsupported(QStringLiteral("IIF of a condition that is no predicate"), original);
    bool allNull = true;
    for (int k = 1; k < args.size(); ++k) allNull &= nullConstant(t, args[k]);
    if (allNull)
      throw StandinError::unsupported(QStringLiteral("%1 whose results are all NULL constants").arg(t[i].text.toUpper()),
                                      original);
    const auto part = [&](int k) { return t.mid(args[k].first, args[k].second - args[k].first); };
    Tokens out = word("CASE");
    if (iif) {
      out += word("WHEN");
      out += part(0);
      out += word("THEN");
      out += part(1);
      out += word("ELSE");
      out += part(2);
    } else {
      out << SynthToken(QStringLiteral("CAST")) << SynthToken(QStringLiteral("("), TokKind::LParen);
      out += part(0);
      out << SynthToken(QStringLiteral("AS")) << SynthToken(QStringLiteral("int"))
          << SynthToken(QStringLiteral(")"), TokKind::RParen);
      for (int k = 1; k < args.size(); ++k) {
        out += word("WHEN");
        out << SynthToken(QString::number(k), TokKind::Number);
        out += word("THEN");
        out += part(k);
      }
    }
    out += word("END");
    t.remove(i, close - i + 1);
    for (int k = 0; k < out.size(); ++k) t.insert(i + k, out[k]);
  }
}
