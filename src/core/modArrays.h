#pragma once
// Array helpers. Text and TwoStr arrays are 0-based QLists; an empty list is
// the array without bounds. CompLine arrays are numbered from 1 (CompLine.h).
// Counts passed beside an array never reach past its end.
#include "core/CompLine.h"
#include "core/TwoStr.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// True when two neighbouring entries have equal Str1 (exact); the array is
// expected to be sorted by name.
bool AreDuplicatesInArr_TwoStr(const QList<TwoStr>& parrItems, qint32 plngCount);

// Index of the first of the first plngCount entries whose Str1 equals the name
// exactly; -1 when none.
qint32 GetElIndexInArr_TwoStr(const QList<TwoStr>& parrItems, qint32 plngCount, const QString& pstrName);

// Appends source entries 0..count-1 after target entry count-1 (a target count
// below 1 makes the target a copy of the whole source). Counts are not changed.
void ConcatenateArrays_TwoStr(QList<TwoStr>& parrTarget, const QList<TwoStr>& parrSource, qint32 plngTargetCount,
                              qint32 plngSourceCount);

// The elements joined with ", "; "" for the array without bounds.
QString ConvertArrayToString(const QStringList& parrItems);

// The element at the index, or "" when the index is outside the array.
QString GetArrayElementSafe(const QStringList& parrItems, qint32 plngIndex);

// Finds the first line (from 1) whose Text equals the text without regard to
// letter case; plngIndex gets its index, or -1.
bool ElementExistsInArray_CompLine(const QList<CompLine>& parrLines, const QString& pstrText, qint32& plngIndex);

bool IsArrayAllocated(const QStringList& parrItems);
bool IsArrayAllocated(const QList<TwoStr>& parrItems);
bool IsArrayDimensioned(const QList<CompLine>& parrLines);

// Stable sort by Lng2, ascending or (pblnDescending) descending; entries with
// equal keys keep their order.
void ShellSortArray_TwoStr_ByLongEl(QList<TwoStr>& parrItems, bool pblnDescending);

// Sorts elements plngLow..plngHigh (both included, clamped to the array)
// ascending by character codes (letter case counts: "B" before "a").
void QuickSortStringArray(QStringList& parrItems, qint32 plngLow, qint32 plngHigh);
