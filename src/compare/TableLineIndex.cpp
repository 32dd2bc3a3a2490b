#include "compare/TableLineIndex.h"

#include "compare/CompareText.h"

#include <algorithm>

using namespace comparetext;

namespace {
QString twoWordsKey(const QString& first, const QString& second) {
  return first + QChar(0) + second;
}
}  // namespace

TableLineIndex::TableLineIndex(const QList<CompLine>& target, qint32 count) {
  m_count = qint32(std::clamp<qsizetype>(count, 0, std::max<qsizetype>(target.size() - 1, 0)));
  for (qint32 j = 1; j <= m_count; ++j) {
    const QString u = trimBlanks(target.at(j).Text).toUpper();
    if (u.isEmpty()) continue;
    const QString w = firstWord(u);
    m_firstByWord.insert(w, m_firstByWord.value(w, j));
    const QString key = twoWordsKey(w, secondWord(u));
    m_firstByTwoWords.insert(key, m_firstByTwoWords.value(key, j));
  }
  for (qsizetype j = target.size() - 1; j >= 1; --j) m_firstByText.insert(target.at(j).Text.toUpper(), qint32(j));
}

bool TableLineIndex::isKeyed(const QString& word) {
  return word == QLatin1String("CONSTRAINT") || word == QLatin1String("INDEX");
}

qint32 TableLineIndex::findMatching(const QString& line) const {
  const QString key = trimBlanks(line).toUpper();
  const QString w = firstWord(key);
  if (isKeyed(w)) return m_firstByTwoWords.value(twoWordsKey(w, secondWord(key)), -1);
  return m_firstByWord.value(w, -1);
}

qint32 TableLineIndex::findPartner(const QString& line) const {
  const QString w = firstWord(trimBlanks(line)).toUpper();
  if (!isKeyed(w)) return m_firstByWord.value(w, -1);
  const qint32 f = m_firstByText.value(line.toUpper(), -1);
  return (f >= 1 && f <= m_count) ? f : -1;
}
