#include "core/modArrays.h"

#include <algorithm>

namespace {
qsizetype usable(qint32 count, qsizetype size) {
  return std::clamp<qsizetype>(count, 0, size);
}
}  // namespace

bool AreDuplicatesInArr_TwoStr(const QList<TwoStr>& parrItems, qint32 plngCount) {
  const qsizetype n = usable(plngCount, parrItems.size());
  for (qsizetype i = 0; i + 1 < n; ++i)
    if (parrItems.at(i).Str1 == parrItems.at(i + 1).Str1) return true;
  return false;
}

qint32 GetElIndexInArr_TwoStr(const QList<TwoStr>& parrItems, qint32 plngCount, const QString& pstrName) {
  const qsizetype n = usable(plngCount, parrItems.size());
  for (qsizetype i = 0; i < n; ++i)
    if (parrItems.at(i).Str1 == pstrName) return qint32(i);
  return -1;
}

void ConcatenateArrays_TwoStr(QList<TwoStr>& parrTarget, const QList<TwoStr>& parrSource, qint32 plngTargetCount,
                              qint32 plngSourceCount) {
  if (plngSourceCount < 1) return;
  if (plngTargetCount < 1) {
    parrTarget = parrSource;
    return;
  }
  parrTarget.resize(plngTargetCount);
  parrTarget.append(parrSource.mid(0, usable(plngSourceCount, parrSource.size())));
}

QString ConvertArrayToString(const QStringList& parrItems) {
  return parrItems.join(QStringLiteral(", "));
}

QString GetArrayElementSafe(const QStringList& parrItems, qint32 plngIndex) {
  return parrItems.value(plngIndex);
}

bool ElementExistsInArray_CompLine(const QList<CompLine>& parrLines, const QString& pstrText, qint32& plngIndex) {
  plngIndex = -1;
  const QString wanted = pstrText.toUpper();
  for (qsizetype i = 1; i < parrLines.size(); ++i) {
    if (parrLines.at(i).Text.toUpper() == wanted) {
      plngIndex = qint32(i);
      return true;
    }
  }
  return false;
}

bool IsArrayAllocated(const QStringList& parrItems) { return !parrItems.isEmpty(); }
bool IsArrayAllocated(const QList<TwoStr>& parrItems) { return !parrItems.isEmpty(); }
bool IsArrayDimensioned(const QList<CompLine>& parrLines) { return !parrLines.isEmpty(); }

void ShellSortArray_TwoStr_ByLongEl(QList<TwoStr>& parrItems, bool pblnDescending) {
  if (pblnDescending)
    std::stable_sort(parrItems.begin(), parrItems.end(), [](const TwoStr& a, const TwoStr& b) { return a.Lng2 > b.Lng2; });
  else
    std::stable_sort(parrItems.begin(), parrItems.end(), [](const TwoStr& a, const TwoStr& b) { return a.Lng2 < b.Lng2; });
}

void QuickSortStringArray(QStringList& parrItems, qint32 plngLow, qint32 plngHigh) {
  const qsizetype lo = std::max<qsizetype>(plngLow, 0);
  const qsizetype hi = std::min<qsizetype>(plngHigh, parrItems.size() - 1);
  if (hi <= lo) return;
  std::sort(parrItems.begin() + lo, parrItems.begin() + hi + 1);
}
