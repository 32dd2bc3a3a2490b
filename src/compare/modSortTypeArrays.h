#pragma once
// Sorting and comparing CompLine arrays (numbered from 1, element 0 unused).
#include "core/CompLine.h"

#include <QList>
#include <QtGlobal>

// Sorts lines 1..n by their text, character code by character code; with
// pblnIgnoreCase both texts are compared in lower case. Lines that compare
// equal keep their order. An empty array is left alone.
void SortArray_CompLine(QList<CompLine>& parrLines, bool pblnAscending, bool pblnIgnoreCase);

void SwapCompLine(CompLine& pLine1, CompLine& pLine2);

// True when both counts are equal, both arrays have lines and every text
// 1..count is equal, exactly.
bool AreTypeArrays_CompLine_Identical(const QList<CompLine>& parrSource, const QList<CompLine>& parrTarget,
                                      qint32 plngSourceCount, qint32 plngTargetCount);
