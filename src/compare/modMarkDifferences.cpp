#include "compare/modMarkDifferences.h"

#include "automation/modMCP.h"
#include "compare/CompareText.h"
#include "compare/LineDiffFlag.h"
#include "compare/TableLineIndex.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"

#include <algorithm>
#include <exception>

using namespace comparetext;

namespace {

const QString kModule = QStringLiteral("modMarkDifferences");
constexpr qint32 kObjTypeTable = 50;

qint32 lastLine(const QList<CompLine>& lines, qint32 count) {
  return qint32(std::clamp<qsizetype>(count, 0, std::max<qsizetype>(lines.size() - 1, 0)));
}

void markPerSourceLine(QList<CompLine>& src, QList<CompLine>& tgt, const TableLineIndex& index,
                       const QString& pstrLine, qint32 plngIndex, const CompareOptions& options) {
  if (trimBlanks(pstrLine).isEmpty()) return;
  if (src.isEmpty() || tgt.isEmpty()) return;
  const QString line = options.caseSensitive ? pstrLine : pstrLine.toUpper();
  const qint32 j = index.findPartner(line);
  if (j < 1) {
    src[plngIndex].Flag = ldfOnlyInSource;
    return;
  }
  const bool equal = options.caseSensitive ? tgt.at(j).Text == line : tgt.at(j).Text.toUpper() == line;
  src[plngIndex].Flag = equal ? ldfSame : ldfChanged;
  tgt[j].Flag = equal ? ldfSame : ldfChanged;
}

void markTables(QList<CompLine>& src, QList<CompLine>& tgt, qint32 ns, qint32 nt, const CompareOptions& options) {
  if (src.isEmpty() || tgt.isEmpty()) return;
  const TableLineIndex index(tgt, nt);
  const qint32 last = lastLine(src, ns);
  for (qint32 i = 1; i <= last; ++i) markPerSourceLine(src, tgt, index, src.at(i).Text, i, options);
}

}  // namespace

qint32 GetDiffColor(qint32 plngFlag) {
  switch (plngFlag) {
    case ldfUnset:
      return 0x00FFFF;
    case ldfSame:
      return 0xFFFFFF;
    case ldfChanged:
      return 0xC0FFC0;
    case ldfOnlyInTarget:
      return 0xFDE8C4;
    case ldfOnlyInSource:
      return 0xC0C0FF;
    default:
      return 0x000000;
  }
}

void CompArrSetFlags(QList<CompLine>& parrLines, qint32 plngStartIndex, qint32 plngEndIndex, qint32 plngFlag) {
  if (parrLines.isEmpty()) return;
  const qint32 first = std::max(plngStartIndex, 1);
  const qint32 last = lastLine(parrLines, plngEndIndex);
  for (qint32 i = first; i <= last; ++i) parrLines[i].Flag = plngFlag;
}

bool FindOffsetIntoArray(const QList<CompLine>& parrA, const QList<CompLine>& parrB, qint32 /*plngCountA*/,
                         qint32 plngCountB, qint32 plngIndexA, qint32 plngIndexB, qint32& plngOffset) {
  if (parrA.isEmpty() || parrB.isEmpty()) return false;
  if (plngIndexA < 1 || plngIndexA >= parrA.size()) return false;
  const QString& wanted = parrA.at(plngIndexA).Text;
  const qint32 last = std::min(plngIndexB + kMarkLookAhead, lastLine(parrB, plngCountB));
  for (qint32 k = std::max(plngIndexB, 1); k <= last; ++k) {
    if (parrB.at(k).Text == wanted) {
      plngOffset = k - 1;
      return true;
    }
  }
  return false;
}

qint32 CompArrSetUnsetFlags(QList<CompLine>& parrLines, qint32 plngCount, qint32 plngFlag) {
  qint32 set = 0;
  for (qint32 i = lastLine(parrLines, plngCount); i >= 1; --i) {
    if (parrLines.at(i).Flag != ldfUnset) break;
    parrLines[i].Flag = plngFlag;
    ++set;
  }
  return set;
}

void PaintSyntaxEditLines(DiffPane& sedPane, const QList<CompLine>& parrLines, qint32 plngArrSize) {
  qint32 i = 0;
  try {
    const qint32 last = lastLine(parrLines, plngArrSize);
    for (i = 1; i <= last; ++i) {
      const qint32 flag = parrLines.at(i).Flag;
      DiffPane_PaintLine(sedPane, GetDiffColor(flag), flag, i);
    }
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("PaintSyntaxEditLines"),
             QStringLiteral("llngIndex = ") + QString::number(i) + QStringLiteral(", plngArrSize = ") +
                 QString::number(plngArrSize));
  }
}

void Mark_Differences_PerSourceLine(QList<CompLine>& parrSourceLines, QList<CompLine>& parrTargetLines,
                                    qint32 /*plngSourceLineCount*/, qint32 plngTargetLineCount,
                                    const QString& pstrLine, qint32 plngIndex, const CompareOptions& options) {
  if (plngIndex < 1 || plngIndex >= parrSourceLines.size()) return;
  markPerSourceLine(parrSourceLines, parrTargetLines, TableLineIndex(parrTargetLines, plngTargetLineCount),
                    pstrLine, plngIndex, options);
}

void Mark_Differences_Tables(QList<CompLine>& parrSourceLines, QList<CompLine>& parrTargetLines,
                             qint32 plngSourceLineCount, qint32 plngTargetLineCount, const CompareOptions& options) {
  markTables(parrSourceLines, parrTargetLines, plngSourceLineCount, plngTargetLineCount, options);
}

void Mark_Differences(QList<CompLine>& parrSourceLines, QList<CompLine>& parrTargetLines, qint32& plngErrNum,
                      qint32 penmObjectType, DiffPane& sedSource, DiffPane& sedTarget,
                      const CompareOptions& options) {
  plngErrNum = 0;
  qint32 pass = 0;
  try {
    if (DiffPane_GetText(sedSource) == DiffPane_GetText(sedTarget)) return;

    const qint32 ns = DiffPane_ConvTextToArray(sedSource, parrSourceLines, plngErrNum);
    if (plngErrNum != 0) {
      ReportMessage(QStringLiteral("Text-to-array conversion failed (err ") + QString::number(plngErrNum) +
                           QStringLiteral(") - Source"));
      return;
    }
    if (parrSourceLines.isEmpty()) return;
    const qint32 nt = DiffPane_ConvTextToArray(sedTarget, parrTargetLines, plngErrNum);
    if (plngErrNum != 0) {
      ReportMessage(QStringLiteral("Text-to-array conversion failed (err ") + QString::number(plngErrNum) +
                           QStringLiteral(") - Target"));
      return;
    }
    if (parrTargetLines.isEmpty()) return;

    if (penmObjectType == kObjTypeTable) {
      CompArrSetFlags(parrTargetLines, 1, nt, ldfOnlyInTarget);
      markTables(parrSourceLines, parrTargetLines, ns, nt, options);
    } else {
      // Aligns line by line; a line of one side found within the next 20
      // lines of the other makes the lines skipped over one-sided. Lines
      // inserted in the target are looked for first.
      qint32 i = 1;
      qint32 j = 1;
      qint32 offset = 0;
      for (pass = 1; pass <= ns; ++pass) {
        if (i > ns) {
          CompArrSetFlags(parrTargetLines, j, nt, ldfOnlyInTarget);
          break;
        }
        if (j > nt) {
          CompArrSetFlags(parrSourceLines, i, ns, ldfOnlyInSource);
          break;
        }
        if (parrSourceLines.at(i).Text == parrTargetLines.at(j).Text) {
          parrSourceLines[i].Flag = ldfSame;
          parrTargetLines[j].Flag = ldfSame;
        } else if (FindOffsetIntoArray(parrSourceLines, parrTargetLines, ns, nt, i, j, offset)) {
          CompArrSetFlags(parrTargetLines, j, offset, ldfOnlyInTarget);
          parrSourceLines[i].Flag = ldfSame;
          j = offset + 1;
          parrTargetLines[j].Flag = ldfSame;
        } else if (FindOffsetIntoArray(parrTargetLines, parrSourceLines, nt, ns, j, i, offset)) {
          CompArrSetFlags(parrSourceLines, i, offset, ldfOnlyInSource);
          parrTargetLines[j].Flag = ldfSame;
          i = offset + 1;
          parrSourceLines[i].Flag = ldfSame;
        } else {
          parrSourceLines[i].Flag = ldfChanged;
          parrTargetLines[j].Flag = ldfChanged;
        }
        ++i;
        ++j;
      }
    }

    CompArrSetUnsetFlags(parrSourceLines, ns, ldfOnlyInSource);
    CompArrSetUnsetFlags(parrTargetLines, nt, ldfOnlyInTarget);
    PaintSyntaxEditLines(sedSource, parrSourceLines, ns);
    PaintSyntaxEditLines(sedTarget, parrTargetLines, nt);
  } catch (const std::exception& e) {
    if (!gblnSkipMarkDiffErrors)
      LogError(0, QString::fromLocal8Bit(e.what()), kModule, QStringLiteral("Mark_Differences"),
               QStringLiteral("llngIndex = ") + QString::number(pass));
  }
}
