#include "compare/modSortTypeArrays.h"

#include <algorithm>
#include <utility>

void SortArray_CompLine(QList<CompLine>& parrLines, bool pblnAscending, bool pblnIgnoreCase) {
  if (parrLines.size() < 2) return;
  auto key = [pblnIgnoreCase](const CompLine& l) { return pblnIgnoreCase ? l.Text.toLower() : l.Text; };
  std::stable_sort(parrLines.begin() + 1, parrLines.end(), [&](const CompLine& a, const CompLine& b) {
    const int c = key(a).compare(key(b));
    return pblnAscending ? c < 0 : c > 0;
  });
}

void SwapCompLine(CompLine& pLine1, CompLine& pLine2) { std::swap(pLine1, pLine2); }

bool AreTypeArrays_CompLine_Identical(const QList<CompLine>& parrSource, const QList<CompLine>& parrTarget,
                                      qint32 plngSourceCount, qint32 plngTargetCount) {
  if (plngSourceCount != plngTargetCount) return false;
  if (parrSource.isEmpty() || parrTarget.isEmpty()) return false;
  if (plngSourceCount >= parrSource.size() || plngTargetCount >= parrTarget.size()) return false;
  for (qint32 i = 1; i <= plngSourceCount; ++i)
    if (parrSource.at(i).Text != parrTarget.at(i).Text) return false;
  return true;
}
