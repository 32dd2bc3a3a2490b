#include "StandinWraps.h"

#include <algorithm>

namespace {

Token token(const QString& text, TokKind kind) {
  Token k;
  k.kind = kind;
  k.text = k.value = text;
  return k;
}

}  // namespace

void SiWraps::apply(Tokens& tokens) const {
  if (empty()) return;
  QVector<SiWrap> opening = wraps, closing = wraps;
  std::stable_sort(opening.begin(), opening.end(), [](const SiWrap& a, const SiWrap& b) {
    return a.first != b.first ? a.first < b.first : a.last > b.last;
  });
  std::reverse(closing.begin(), closing.end());
  std::stable_sort(closing.begin(), closing.end(), [](const SiWrap& a, const SiWrap& b) {
    return a.last != b.last ? a.last < b.last : a.first > b.first;
  });
  Tokens out;
  qsizetype o = 0, c = 0;
  for (int i = 0; i < tokens.size(); ++i) {
    for (; o < opening.size() && opening[o].first == i; ++o)
      out << token(opening[o].function, TokKind::Word) << token(QStringLiteral("("), TokKind::LParen);
    for (const auto& [at, arg] : extraArgs)
      if (at == i) out << token(QStringLiteral(","), TokKind::Comma) << token(arg, TokKind::String);
    if (commas.contains(i)) out << token(QStringLiteral(","), TokKind::Comma);
    else if (const auto r = replaced.constFind(i); r != replaced.constEnd()) out << *r;
    else out << tokens[i];
    for (; c < closing.size() && closing[c].last == i; ++c) {
      for (const QString& arg : closing[c].args)
        out << token(QStringLiteral(","), TokKind::Comma) << token(arg, TokKind::String);
      out << token(QStringLiteral(")"), TokKind::RParen);
      if (!closing[c].collation.isEmpty())
        out << token(QStringLiteral("COLLATE"), TokKind::Word) << token(closing[c].collation, TokKind::Word);
    }
  }
  tokens = out;
}
