#pragma once
// Comparison of two definition texts: normalisation, the identity decision,
// the line arrays and the lists of differing lines for the report.
#include "compare/DiffPane.h"
#include "compare/modCompareGlobals.h"
#include "compare/modScript.h"  // RemoveLeadingTerminatingLfCr
#include "core/CompLine.h"

#include <QList>
#include <QString>
#include <QtGlobal>

// ---- normalisation ----------------------------------------------------------

// Every CR, LF, NUL, TAB and VT becomes the replacement; runs of blanks
// (also at either end) become one blank.
QString ReplaceNonPrintableChars(const QString& pstrText, const QString& pstrReplaceWith);

// The n-th piece (from 1) between delimiters; the last piece runs to the end,
// a piece between adjacent delimiters is empty, "" past the last piece.
QString GetDelimitedWord_Extended(const QString& pstrText, qint32 plngWordNum, const QString& pstrDelimiter);

// True when the texts are equal once white space is disregarded: blanks and
// tabs at either end are dropped, inner runs of blanks, tabs and line breaks
// count as one blank; letter case counts only when the comparison is
// case-sensitive. An empty text never equals a text of line breaks.
bool LinesEqualIgnoringWhiteSpace(const QString& pstrText1, const QString& pstrText2, const CompareOptions& options);

// True when the two panes are equal line by line once a "DBO." owner in the
// CREATE PROCEDURE line is disregarded. An empty pane or a different line
// count gives false; a pane that cannot be read shows a message and gives false.
bool CompareProcs_IgnoreOwnerInName(const DiffPane& sedSource, const DiffPane& sedTarget,
                                    const CompareOptions& options);

// When both texts define the same view (name without owner or schema, letter
// case disregarded), the target's header up to its AS becomes the source's.
// Only then do the texts change: both lose their leading blanks as well.
void AdjustCreateViewStatements(QString& pstrSource, QString& pstrTarget);

// Splits the text at CR LF into parrLines 1..plngCount (element 0 unused,
// flags 0); with pblnCleanLines each line loses a leading LF and a trailing CR.
// A text ending with CR LF gives an empty last line; an empty text gives no
// array and a count of 0. plngUnused is not read.
void ConvertTestToCompLineArray(const QString& pstrText, QList<CompLine>& parrLines, qint32& plngCount,
                                bool pblnCleanLines = true, qint32 plngUnused = -1);

// ---- identity ---------------------------------------------------------------

// With white space ignored: LinesEqualIgnoringWhiteSpace; otherwise equal
// character for character, letter case counting only when the comparison is
// case-sensitive. Compare-all and the comparison of one pair both decide here.
bool DefinitionTextsIdentical(const QString& pstrSource, const QString& pstrTarget, const CompareOptions& options);

// The compare-all decision for two definitions of one object (type code
// penmObjectType): with comments ignored and the texts different, both lose
// their comments; views get their headers aligned; then
// DefinitionTextsIdentical. The texts are left as they were compared, for the
// list of differing lines.
bool CompareDefinitionTexts(qint32 penmObjectType, QString& pstrSource, QString& pstrTarget,
                            const CompareOptions& options);

// ---- lists of differing lines ------------------------------------------------

// The "Differences in Source:" / "Differences in Target:" sections of two
// texts; empty when they are exactly equal. A type name beginning with
// "table" (any letter case) matches lines by column, constraint or index
// name; other types are compared line by line by position. pfnCancel is asked
// at each line pair; when it answers true the sections hold what was found.
void GetDifferences(const QString& pstrSource, const QString& pstrTarget, QString& pstrResult,
                    const QString& pstrTypeName, const CompareOptions& options, const CancelPoll& pfnCancel = {});

// Appends the differing lines of two table texts to the two sections.
void GetDifferences_ForTables(const QString& pstrSource, const QString& pstrTarget, QString& pstrSourceSection,
                              QString& pstrTargetSection, bool& pblnSourceDiffers, bool& pblnTargetDiffers,
                              const CompareOptions& options);

// The number of the target line that describes the same column (first word),
// constraint or index (first two words) as the source line, letter case
// disregarded; -1 when none.
qint32 FindMatchingIndex(const QString& pstrSourceLine, const QList<CompLine>& parrTarget, qint32 plngTargetCount);

// Equal, or equal once a final comma is dropped from each and both are trimmed of blanks.
bool LinesEqualIgnoringTrailingComma(const QString& pstrLine1, const QString& pstrLine2);

// Adds one differing object (numbered from 1 within its type) to the
// detailed-differences block; object 1 starts the block afresh.
void AppendObjectDifferencesToReport(QString& pstrDetails, const QString& pstrTypeName,
                                     const QString& pstrObjectName, qint32 plngNumber, const QString& pstrSource,
                                     const QString& pstrTarget, const CompareOptions& options,
                                     const CancelPoll& pfnCancel = {});
