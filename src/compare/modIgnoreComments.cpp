#include "compare/modIgnoreComments.h"

#include <QStringView>

namespace {

// Index just past a literal or identifier opened at i and closed by `close`,
// where a doubled closing character stands for itself.
qsizetype skipQuoted(QStringView s, qsizetype i, QChar close) {
  qsizetype j = i + 1;
  for (;;) {
    const qsizetype k = s.indexOf(close, j);
    if (k < 0) return s.size();
    if (k + 1 < s.size() && s.at(k + 1) == close) {
      j = k + 2;
      continue;
    }
    return k + 1;
  }
}

// Walks the text once and calls onComment(begin, resume) for each comment:
// [begin, resume) is what goes. A line comment ends at the next line break,
// keeping the LF of a CR LF (and the whole of a bare LF).
template <class F>
void scanComments(QStringView s, F&& onComment) {
  const qsizetype n = s.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = s.at(i);
    if (c == QLatin1Char('\'')) {
      i = skipQuoted(s, i, QLatin1Char('\''));
    } else if (c == QLatin1Char('"')) {
      i = skipQuoted(s, i, QLatin1Char('"'));
    } else if (c == QLatin1Char('[')) {
      i = skipQuoted(s, i, QLatin1Char(']'));
    } else if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
      const qsizetype close = s.indexOf(QStringLiteral("*/"), i + 2);
      const qsizetype resume = close < 0 ? n : close + 2;
      onComment(i, resume);
      i = resume;
    } else if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
      const qsizetype lf = s.indexOf(QLatin1Char('\n'), i + 2);
      const qsizetype resume = lf < 0 ? n : lf;  // a CR before the LF goes with the comment
      onComment(i, resume);
      i = resume;
    } else {
      ++i;
    }
  }
}

QString toCrLf(const QString& s) {
  QString out;
  out.reserve(s.size() + s.size() / 16);
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == QLatin1Char('\n') && (i == 0 || s.at(i - 1) != QLatin1Char('\r'))) out += QLatin1Char('\r');
    out += c;
  }
  return out;
}

}  // namespace

QString StripCommentsFromProc(const QString& pstrText) {
  if (pstrText.isEmpty()) return QString();

  bool any = false;
  scanComments(pstrText, [&](qsizetype, qsizetype) { any = true; });
  if (!any) return pstrText;

  const QString s = toCrLf(pstrText);
  QString out;
  out.reserve(s.size());
  qsizetype copied = 0;
  scanComments(s, [&](qsizetype begin, qsizetype resume) {
    out += QStringView(s).mid(copied, begin - copied);
    // A comment at the start of a line takes the LF before it along (the CR stays).
    if (!out.isEmpty() && out.back() == QLatin1Char('\n')) out.chop(1);
    copied = resume;
  });
  out += QStringView(s).mid(copied);
  return out;
}
