#include "compare/modCompareSelected.h"

#include "automation/modCompResults.h"
#include "automation/modJSON.h"
#include "automation/modMCP.h"
#include "compare/modCompareObjects.h"
#include "compare/modIgnoreColumnsOrder.h"
#include "compare/modMarkDifferences.h"
#include "core/mdlMain.h"
#include "sqlserver/CatalogServices.h"
#include "sqlserver/mdlQueryCode.h"


namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The table text of one side without its structure-ignored columns; empty
// when the side ignores none.
QString TableTextWithoutIgnored(qint32 side, const QString& db, const QString& table, const QString& key) {
  qint32 mode = 2;
  QStringList columns;
  if (ReadIgnoredColumns(mode, key, columns) < 1) return QString();
  qint32 ignored = 0;
  return GetTableText(gt_Serv[side], table, db, true, ignored, 0, QString(), false, QString(), false);
}

}  // namespace

namespace {
// A section as it was highlighted, its lines at CR LF whatever the editor holds.
void LoadSection(TextDiffPane& pane, QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), kCrLf);
  pane.setText(text);
}
}  // namespace

bool SelectedTextsIdentical(const QString& pstrText1, const QString& pstrText2, const CompareOptions& options) {
  if (options.ignoreWhitespace) return LinesEqualIgnoringWhiteSpace(pstrText1, pstrText2, options);
  return pstrText1.compare(pstrText2, options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

SelectedPairOutcome CompareSelectedPair(const SelectedPairNames& names, QString pstrText1, QString pstrText2,
                                        bool pblnCompSelections, DiffPane& sedSource, DiffPane& sedTarget,
                                        const CompareOptions& options) {
  SelectedPairOutcome out;
  gstrResultsJson.clear();
  if (pstrText1.isEmpty() && pstrText2.isEmpty()) {
    ReportMessage(QStringLiteral("Cannot compare - the list of objects is empty."));
    return out;
  }
  out.Compared = true;

  BeginCompResults(gt_Serv[0].strName, names.DbName1, gt_Serv[1].strName, names.DbName2);
  SetCompOptions(options.caseSensitive, options.ignoreComments, options.ignoreWhitespace);

  // Sections stand for themselves: no table is rebuilt around them.
  if (names.ObjectType == 50 && !pblnCompSelections) {
    const QString rebuilt1 = TableTextWithoutIgnored(0, names.DbName1, names.ObjectName1, names.QualifiedName1);
    const QString rebuilt2 = TableTextWithoutIgnored(1, names.DbName2, names.ObjectName2, names.QualifiedName2);
    if (!rebuilt1.isEmpty()) pstrText1 = rebuilt1;
    if (!rebuilt2.isEmpty()) pstrText2 = rebuilt2;
    out.ColumnsIgnored = !rebuilt1.isEmpty() || !rebuilt2.isEmpty();
  }
  if (names.ObjectType == 30) AdjustCreateViewStatements(pstrText1, pstrText2);

  // The tests, the listing and the marking work on what is compared.
  TextDiffPane section1;
  TextDiffPane section2;
  if (pblnCompSelections) {
    LoadSection(section1, pstrText1);
    LoadSection(section2, pstrText2);
  }
  DiffPane& pane1 = pblnCompSelections ? static_cast<DiffPane&>(section1) : sedSource;
  DiffPane& pane2 = pblnCompSelections ? static_cast<DiffPane&>(section2) : sedTarget;

  out.Identical = SelectedTextsIdentical(pstrText1, pstrText2, options);
  if (!out.Identical && options.ignoreColSeq) out.Identical = CompareProcs_IgnoreColumnsOrder(pane1, pane2);
  if (!out.Identical && names.ObjectType == 10) out.Identical = CompareProcs_IgnoreOwnerInName(pane1, pane2, options);

  if (out.Identical) {
    for (DiffPane* p : {&pane1, &pane2})
      for (qint32 line = 1; line <= p->lineCount(); ++line) p->setLineBackColor(line, kPaneWhite);
  } else {
    qint32 err = 0;
    Mark_Differences(out.SourceLines, out.TargetLines, err, names.ObjectType, pane1, pane2, options);
  }

  out.Message = QStringLiteral("The selected ") + names.ObjectTypeWord + QStringLiteral(" are ");
  if (out.Identical) {
    out.Message += QStringLiteral("identical.");
    if (out.ColumnsIgnored)
      out.Message += kCrLf + kCrLf + QStringLiteral("Please note that some columns were ignored during comparison.");
  } else {
    out.Message += QStringLiteral("different.");
    out.Deploy = names.ObjectType == 50;
    QString listing;
    GetDifferences(pane1.text(), pane2.text(), listing, names.ObjectTypeWord, options);
    if (!listing.isEmpty()) {
      out.Message += kCrLf + kCrLf + listing;
      if (options.caseSensitive)
        out.Message += kCrLf + QStringLiteral("Please note that option 'Case Sensitivity' is set ON.");
    }
  }

  SetCompObjects(names.QualifiedName1, names.QualifiedName2);
  AddObjectType(names.ObjectTypeWord, 1, 1);
  SetCompScope(ScopeName(30));
  if (out.Identical) {
    AddIdentical(names.ObjectName1);
  } else {
    AddDifferent(names.ObjectName1, out.ColumnsIgnored);
    AddLineStats(out.SourceLines, out.TargetLines);
  }
  gstrResultsJson = BuildResultsJson();

  out.ReportText = QStringLiteral("Source: ") + names.QualifiedName1 + kCrLf + QStringLiteral("Target: ") +
                   names.QualifiedName2 + kCrLf + kCrLf + out.Message;
  return out;
}
