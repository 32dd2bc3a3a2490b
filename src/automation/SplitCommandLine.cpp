#include "automation/SplitCommandLine.h"

QStringList SplitCommandLine(const QString& pstrText) {
  qsizetype from = 0, to = pstrText.size();
  while (from < to && pstrText.at(from) == u' ') ++from;
  while (to > from && pstrText.at(to - 1) == u' ') --to;

  QStringList args;
  QString current;
  bool inQuotes = false;
  for (qsizetype i = from; i < to; ++i) {
    const QChar ch = pstrText.at(i);
    if (ch == u'"') {
      inQuotes = !inQuotes;
      current += ch;
    } else if (!inQuotes && (ch == u' ' || ch == u'\t')) {
      if (!current.isEmpty()) args.append(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.isEmpty()) args.append(current);
  return args;
}
