#include "compare/modIgnoreColumnsOrder.h"

#include "compare/modSortTypeArrays.h"
#include "core/mdlLog.h"
#include "platform/msgbox/MsgBox.h"

#include <exception>

bool CompareProcs_IgnoreColumnsOrder(const DiffPane& sedSource, const DiffPane& sedTarget) {
  qint32 sourceCount = 0;
  qint32 targetCount = 0;
  try {
    QList<CompLine> src;
    QList<CompLine> tgt;
    qint32 err = 0;
    sourceCount = DiffPane_ConvTextToArray(sedSource, src, err);
    if (err != 0) {
      MsgBox(QStringLiteral("Ignore Columns Order option (Source) - error occurred."), vbOKOnly | vbExclamation);
      return false;
    }
    if (src.isEmpty()) return false;
    targetCount = DiffPane_ConvTextToArray(sedTarget, tgt, err);
    if (err != 0) {
      MsgBox(QStringLiteral("Ignore Columns Order option (Target) - error occurred."), vbOKOnly | vbExclamation);
      return false;
    }
    if (tgt.isEmpty()) return false;

    // Sorting by the rule of the final comparison makes the answer independent
    // of the lines' original order.
    SortArray_CompLine(src, true, false);
    SortArray_CompLine(tgt, true, false);
    return AreTypeArrays_CompLine_Identical(src, tgt, sourceCount, targetCount);
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("modIgnoreColumnsOrder"),
             QStringLiteral("CompareProcs_IgnoreColumnsOrder"),
             QStringLiteral("llngSourceLineCount = ") + QString::number(sourceCount) +
                 QStringLiteral(", llngTargetLineCount = ") + QString::number(targetCount));
    return false;
  }
}
