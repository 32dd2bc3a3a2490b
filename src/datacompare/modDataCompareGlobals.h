#pragma once
// Process-wide state of the data comparison. Only the drivers and windows read
// and write these; the record comparison itself takes its inputs as arguments.
#include <QtGlobal>

// Set by the progress window's Stop button (and by the exports' stop): the
// running comparison ends at its next poll. Setting it is all a stop does.
extern bool gblnStopCompare;
// The running comparison fills the differences grid (never in JSON-output mode).
extern bool gblnDetailedComp;
// Update candidates of the last comparison, every one found (not only those
// the grid shows): differing rows, rows only in the source, rows only in the
// target.
extern qint64 glngDiffRecsCount;
extern qint64 glngSourceOnlyRecsCount;
extern qint64 glngTargetOnlyRecsCount;

// The back colours of the differences grid (0x00BBGGRR), the contract between
// the comparison that writes the grid and the target update that reads it.
namespace DiffRowColor {
inline constexpr qint32 SourceOfPair = 0xFFFF00;
inline constexpr qint32 TargetOfPair = 0x80FFFF;
inline constexpr qint32 SourceOnly = 0xC0FFC0;
inline constexpr qint32 TargetOnly = 0xC0E0FF;
}  // namespace DiffRowColor
inline constexpr qint32 kDiffCellForeColor = 255;  // cells that differ within a pair
