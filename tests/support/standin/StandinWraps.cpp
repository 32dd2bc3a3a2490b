#include "StandinWraps.h"

#include <algorithm>

namespace {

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
      out << SynthToken(opening[o].function, TokKind::Word) << SynthToken(QStringLiteral("("), TokKind::LParen);
    for (const auto& [at, arg] : extraArgs)
      if (at == i) out << SynthToken(QStringLiteral(","), TokKind::Comma) << SynthToken(arg, TokKind::String);
    if (commas.contains(i)) out << SynthToken(QStringLiteral(","), TokKind::Comma);
    else if (const auto r = replaced.constFind(i); r != replaced.constEnd()) out << *r;
    else out << tokens[i];
    for (; c < closing.size() && closing[c].last == i; ++c) {
      for (const QString& arg : closing[c].args)
        out << SynthToken(QStringLiteral(","), TokKind::Comma) << SynthToken(arg, TokKind::String);
      out << SynthToken(QStringLiteral(")"), TokKind::RParen);
      if (!closing[c].collation.isEmpty())
        out << SynthToken(QStringLiteral("COLLATE"), TokKind::Word) << SynthToken(closing[c].collation, TokKind::Word);
    }
  }
  tokens = out;
}
