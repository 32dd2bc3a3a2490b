#pragma once
// Marks the differing lines of two definition panes and paints them.
#include "compare/DiffPane.h"
#include "compare/modCompareGlobals.h"
#include "core/CompLine.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// Lines within reach of the alignment, in each direction.
inline constexpr qint32 kMarkLookAhead = 20;

// Back colour of a LineDiffFlag (0x00BBGGRR): 0 yellow 0x00FFFF, 10 white,
// 20 light green 0xC0FFC0, 30 light blue 0xFDE8C4, 40 light red 0xC0C0FF,
// any other value black.
qint32 GetDiffColor(qint32 plngFlag);

// Reads both panes into the line arrays, gives every line its LineDiffFlag and
// paints both panes (source first). Equal texts or an empty pane: nothing is
// marked. Tables (type 50) match lines by column name and by the whole text
// of constraint and index lines; other types align line by line with a
// look-ahead of 20 lines. plngErrNum: 0, or the error of a pane that could
// not be read (reported through ReportMessage, which ends a JSON-output run).
void Mark_Differences(QList<CompLine>& parrSourceLines, QList<CompLine>& parrTargetLines, qint32& plngErrNum,
                      qint32 penmObjectType, DiffPane& sedSource, DiffPane& sedTarget,
                      const CompareOptions& options);

// Marks every source line of a table with Mark_Differences_PerSourceLine.
void Mark_Differences_Tables(QList<CompLine>& parrSourceLines, QList<CompLine>& parrTargetLines,
                             qint32 plngSourceLineCount, qint32 plngTargetLineCount, const CompareOptions& options);

// Marks one table line (number plngIndex, text pstrLine) and its partner:
// 10 both when equal, 20 both when they differ, 40 the source line without one.
void Mark_Differences_PerSourceLine(QList<CompLine>& parrSourceLines, QList<CompLine>& parrTargetLines,
                                    qint32 plngSourceLineCount, qint32 plngTargetLineCount,
                                    const QString& pstrLine, qint32 plngIndex, const CompareOptions& options);

// Gives lines plngStartIndex..plngEndIndex the code; an empty array is left alone.
void CompArrSetFlags(QList<CompLine>& parrLines, qint32 plngStartIndex, qint32 plngEndIndex, qint32 plngFlag);

// Looks for line plngIndexA of A among lines plngIndexB..plngIndexB + 20 of B
// (not beyond plngCountB); found at k: true and plngOffset = k - 1.
bool FindOffsetIntoArray(const QList<CompLine>& parrA, const QList<CompLine>& parrB, qint32 plngCountA,
                         qint32 plngCountB, qint32 plngIndexA, qint32 plngIndexB, qint32& plngOffset);

// From the last line backwards, lines without a code get the code, up to the
// first line that has one. Returns the number of lines given the code.
qint32 CompArrSetUnsetFlags(QList<CompLine>& parrLines, qint32 plngCount, qint32 plngFlag);

// Paints lines 1..count of the pane in the colours of their codes.
void PaintSyntaxEditLines(DiffPane& sedPane, const QList<CompLine>& parrLines, qint32 plngArrSize);
