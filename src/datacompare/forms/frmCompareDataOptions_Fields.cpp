// The sort and key-column boxes of the data comparison options: how they are
// filled, how a choice constrains the lower levels and the target's box, and
// the checks of OK with their messages.
#include "datacompare/forms/frmCompareDataOptions.h"

#include "core/ScreenPointer.h"
#include "core/forms/modCombo.h"
#include "core/mdlLog.h"
#include "core/mdlMisc_Text.h"
#include "datacompare/modCompareData.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"

#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <exception>

namespace {

// Module name under which every handler of this file logs.
const QString kModule = QStringLiteral("frmCompareDataOptions");
// The first entries of the sort and key boxes. The handlers and checks compare box texts with
// these, so they must match what SqlServer_LoadFieldsToControls puts first.
const QString kDefaultOrder = QStringLiteral("Default Order");
const QString kNoField = QStringLiteral("No Field");
// Index in tbcContainer of the ignored-columns page that ShowIgnorePage brings forward.
constexpr int kIgnorePage = 3;

// The box's column, or "" when it shows its first entry or nothing.
QString ColumnOf(const CodeJockCombo& box) { return box.currentIndex() > 0 ? box.currentText() : QString(); }

// The first duplicate among three levels, compared exactly; "" when none.
QString DuplicateOf(const QString& first, const QString& second, const QString& third) {
  // A third level only counts when both levels above it are set. Examples: A, A, B gives A; A, B,
  // A gives A from the third level; A, empty, A gives nothing.
  if (first.isEmpty() || second.isEmpty()) return QString();
  if (first == second) return second;
  if (!third.isEmpty() && (second == third || first == third)) return third;
  return QString();
}

// Logs with error number 0 under this file's module name; context carries the arguments of the
// failing call.
void LogFailure(const std::exception& e, const QString& proc, const QString& context = QString()) {
  LogError(0, QString::fromLocal8Bit(e.what()), kModule, proc, context);
}

}  // namespace

// Gives one side's three sort boxes and three key boxes the same column list and resets each to
// its first entry. Sort boxes are cmbGen 0-2 for the source and 3-5 for the target; key boxes are
// cmbPK, interleaved by side within each level.
void frmCompareDataOptions::SqlServer_LoadFieldsToControls(bool pblnSource, const QList<TableLineRecord>& parrColumns,
                                                           qint32 plngLastIndex) {
  try {
    const int side = pblnSource ? 0 : 1;
    QStringList sortItems{kDefaultOrder};
    QStringList keyItems{kNoField};
    // At most plngLastIndex + 1 columns, and never more than the list holds. Example: -1 leaves
    // only the first entry; 9 with five columns lists five.
    const qint32 n = qMin(plngLastIndex + 1, qint32(parrColumns.size()));
    for (qint32 i = 0; i < n; ++i) {
      sortItems << parrColumns.at(i).strName;
      keyItems << parrColumns.at(i).strName;
    }
    for (int level = 0; level < 3; ++level) {
      CodeJockCombo& sortBox = *cmbGen[side * 3 + level];
      sortBox.setItems(sortItems);
      sortBox.setCurrentIndex(0);
      // Example: the target's secondary level is cmbPK[3] but cmbGen[4].
      CodeJockCombo& keyBox = *cmbPK[level * 2 + side];
      keyBox.setItems(keyItems);
      keyBox.setCurrentIndex(0);
    }
  } catch (const std::exception& e) {
    LogFailure(e, QStringLiteral("SqlServer_LoadFieldsToControls"),
               QStringLiteral("pblnSource = ") + (pblnSource ? QStringLiteral("True") : QStringLiteral("False")));
  }
}

// Keeps one side's sort levels in order. Choosing Default Order clears the levels below; a column
// rejected by IsKeyColumnTypeAllowed is cleared; a level chosen while the one above is Default
// Order is refused with a message.
void frmCompareDataOptions::cmbGen_Click(int Index) {
  // Skipped before activation and while a handler is busy, so the resets made below do not start
  // nested handling.
  if (!mblnActivated || mblnBusy || Index < 0 || Index > 5) return;
  mblnBusy = true;
  SetScreenPointer(vbHourglass);
  CodeJockCombo& box = *cmbGen[Index];
  if (box.currentText() == kDefaultOrder) {
    // Lower levels of the same side follow.
    const int last = Index < 3 ? 2 : 5;
    // Example: Index 1 set to Default Order resets cmbGen[2]; Index 3 resets cmbGen[4] and
    // cmbGen[5].
    for (int i = Index + 1; i <= last; ++i) cmbGen[i]->setCurrentIndex(0);
  } else if (!IsKeyColumnTypeAllowed(marrColumns[0], marrColumns[1], box.currentText(), Index)) {
    box.setCurrentIndex(0);
  } else if (Index != 0 && Index != 3 && cmbGen[Index - 1]->currentText() == kDefaultOrder) {
    SetScreenPointer(vbDefault);
    MsgBox(QStringLiteral("Please specify ") + lblSortKey[Index - 1]->text() + QStringLiteral(" before specifying ") +
               lblSortKey[Index]->text() + QStringLiteral("."),
           vbInformation + vbOKOnly);
    box.setCurrentIndex(0);
  }
  SetScreenPointer(vbDefault);
  mblnBusy = false;
}

// Key boxes come in pairs by level: 0 and 1 primary, 2 and 3 secondary, 4 and 5 tertiary, with the
// source first in each pair.
void frmCompareDataOptions::cmbPK_Click(int Index) {
  if (!mblnActivated || mblnBusy || Index < 0 || Index > 5) return;
  mblnBusy = true;
  CodeJockCombo& box = *cmbPK[Index];
  const QString text = box.currentText();
  try {
    bool reset = false;
    if (box.currentIndex() > 0) {
      // The same level in the 0-2 (source) or 3-5 (target) numbering.
      const qint32 listIndex = Index / 2 + (Index % 2 == 1 ? 3 : 0);
      if (!IsKeyColumnTypeAllowed(marrColumns[0], marrColumns[1], text, listIndex)) {
        box.setCurrentIndex(0);
        reset = true;
      } else if (Index >= 2 && cmbPK[Index - 2]->currentText() == kNoField) {
        MsgBox(QStringLiteral("Please specify ") + lblPK[Index - 2]->text() + QStringLiteral(" before specifying ") +
                   lblPK[Index]->text() + QStringLiteral("."),
               vbInformation + vbOKOnly);
        box.setCurrentIndex(0);
        // This early return has to clear the busy flag itself.
        mblnBusy = false;
        return;
      }
    }
    if (reset || box.currentText() == kNoField) {
      // A cleared level clears every lower level of its side, and a cleared source level also
      // clears the target's lower levels. Example: Index 0 clears 2, 4, 3 and 5; Index 1 clears 3
      // and 5; Index 2 clears 4 and 5.
      static const QList<int> lower[6] = {{2, 4, 3, 5}, {3, 5}, {4, 5}, {5}, {}, {}};
      for (int i : lower[Index]) cmbPK[i]->setCurrentIndex(0);
    }
    // A source choice is offered to the target at the same level; the
    // target's own checks do not run for it.
    if (Index % 2 == 0 && !reset) SelectItemInComboByString_CodeJock(*cmbPK[Index + 1], box.currentText());
  } catch (const std::exception& e) {
    LogFailure(e, QStringLiteral("cmbPK_Click"),
               QStringLiteral("Index = ") + QString::number(Index) + QStringLiteral(", lstrSelText = ") + text);
  }
  mblnBusy = false;
}

// Returns True with an empty name when no sort box on either side has a column. Otherwise it
// returns the first repeat among this side's three levels.
bool frmCompareDataOptions::SelectedSortFieldsAreUnique(int plngSide, QString& pstrDuplicate) const {
  pstrDuplicate.clear();
  bool anySort = false;
  for (const CodeJockCombo* box : cmbGen) anySort = anySort || box->currentIndex() > 0;
  if (!anySort) return true;
  const int b = plngSide == 0 ? 0 : 3;
  pstrDuplicate = DuplicateOf(ColumnOf(*cmbGen[b]), ColumnOf(*cmbGen[b + 1]), ColumnOf(*cmbGen[b + 2]));
  return pstrDuplicate.isEmpty();
}

// One side's key levels are s, s + 2 and s + 4 in the interleaved numbering.
bool frmCompareDataOptions::SelectedPKFieldsAreUnique(int plngSide, QString& pstrDuplicate) const {
  const int s = plngSide == 0 ? 0 : 1;
  pstrDuplicate = DuplicateOf(ColumnOf(*cmbPK[s]), ColumnOf(*cmbPK[s + 2]), ColumnOf(*cmbPK[s + 4]));
  return pstrDuplicate.isEmpty();
}

// Checks only the boxes of the selected method, source before target, and reports the first
// repeat. A logged exception lets the selection pass.
bool frmCompareDataOptions::FieldsSelectionIsValid() {
  try {
    // Method 1 matches rows on key columns; every other method uses the sort boxes.
    const bool keys = SelectedMethod() == 1;
    for (int side = 0; side < 2; ++side) {
      QString duplicate;
      const bool unique =
          keys ? SelectedPKFieldsAreUnique(side, duplicate) : SelectedSortFieldsAreUnique(side, duplicate);
      if (!unique) {
        MsgBox(
            QStringLiteral("Field ") + duplicate +
                (side == 0 ? QStringLiteral(" in source table") : QStringLiteral(" in target table")) +
                QStringLiteral(" is selected more than once - please make sure that the selected fields are unique."),
            vbInformation + vbOKOnly);
        return false;
      }
    }
  } catch (const std::exception& e) {
    LogFailure(e, QStringLiteral("FieldsSelectionIsValid"));
  }
  return true;
}

// Key matching needs a primary column on both sides. Otherwise the first tab comes forward and
// focus goes to the missing box, the source's when both are missing. A logged exception also gives
// False.
bool frmCompareDataOptions::ValidatePKCompData() {
  try {
    if (SelectedMethod() != 1) return true;
    const bool source = cmbPK[0]->currentIndex() > 0;
    const bool target = cmbPK[1]->currentIndex() > 0;
    if (source && target) return true;
    MsgBox(QStringLiteral("Please select Primary Field to be used to match data in the Source table with data in "
                          "Target table."),
           vbExclamation + vbOKOnly);
    tbcContainer->setCurrentIndex(0);
    (source ? cmbPK[1] : cmbPK[0])->setFocus();
  } catch (const std::exception& e) {
    LogFailure(e, QStringLiteral("ValidatePKCompData"));
  }
  return false;
}

bool frmCompareDataOptions::ValidateColumnSelection(qint32 plngChecked1, qint32 plngChecked2, qint32 plngUnchecked1,
                                                    qint32 plngUnchecked2, const QStringList& parrUnchecked1,
                                                    const QStringList& parrUnchecked2) {
  // The checks run in order: some column left on each side, then, only if something is ignored,
  // equal counts on both sides, then the selected method's role columns.
  if (plngChecked1 == 0 || plngChecked2 == 0) {
    MsgBox(QStringLiteral("All columns cannot be ignored.\r\n\r\nPlease select at least one column to be processed "
                          "during the comparison."),
           vbExclamation + vbOKOnly);
    ShowIgnorePage();
    return false;
  }
  // With nothing ignored on either side, the counts of checked columns are not compared.
  if (plngUnchecked1 == 0 && plngUnchecked2 == 0) return true;
  if (plngChecked1 != plngChecked2) {
    MsgBox(QStringLiteral("Currently there are ") + QString::number(plngChecked1) +
               QStringLiteral(" columns selected for comparison in Source and ") + QString::number(plngChecked2) +
               QStringLiteral(" in Target.\r\n\r\nPlease make sure that the same number of columns to compare is "
                              "selected for Source and Target table."),
           vbExclamation + vbOKOnly);
    ShowIgnorePage();
    return false;
  }
  if (SelectedMethod() == 1) return KeyColumnsNotIgnored(parrUnchecked1, parrUnchecked2);
  return RoleColumnsNotIgnored(parrUnchecked1, parrUnchecked2, false);
}

bool frmCompareDataOptions::KeyColumnsNotIgnored(const QStringList& parrUnchecked1, const QStringList& parrUnchecked2) {
  // Every key level is matched on, so none of them may be left out of the rows read.
  return SelectedMethod() != 1 || RoleColumnsNotIgnored(parrUnchecked1, parrUnchecked2, true);
}

bool frmCompareDataOptions::RoleColumnsNotIgnored(const QStringList& parrUnchecked1, const QStringList& parrUnchecked2,
                                                  bool pblnKeys) {
  static const char* sortRoles[3] = {"Primary Sort Key", "Secondary Sort Key", "Tertiary Sort Key"};
  static const char* keyRoles[3] = {"Primary", "Secondary", "Tertiary"};
  const QStringList* unchecked[2] = {&parrUnchecked1, &parrUnchecked2};
  for (int side = 0; side < 2; ++side) {
    // A side with nothing ignored cannot clash.
    if (unchecked[side]->isEmpty()) continue;
    for (int level = 0; level < 3; ++level) {
      const QString column = pblnKeys ? ColumnOf(*cmbPK[level * 2 + side]) : ColumnOf(*cmbGen[side * 3 + level]);
      if (column.isEmpty()) {
        // Key levels are all checked, so an unset key level does not stop the search.
        if (pblnKeys) continue;
        break;  // the sort order ends at its first empty level
      }
      const QString role = QString::fromLatin1(pblnKeys ? keyRoles[level] : sortRoles[level]);
      if (CheckIgnoredRoleColumn(*unchecked[side], column, role, side == 0)) {
        ShowIgnorePage();
        return false;
      }
    }
  }
  return true;
}

// True means the column is among the ignored names and the message has been shown, so the caller
// treats True as failure.
bool frmCompareDataOptions::CheckIgnoredRoleColumn(const QStringList& parrUnchecked, const QString& pstrColumn,
                                                   const QString& pstrRole, bool pblnSource) {
  if (!IsInStringArray(parrUnchecked, pstrColumn)) return false;
  MsgBox(QStringLiteral("Column '") + pstrColumn +
             QStringLiteral("' is marked as the column to be ignored during comparison.\r\nThis column is also marked "
                            "as ") +
             pstrRole + QStringLiteral(" column (") +
             (pblnSource ? QStringLiteral("Source") : QStringLiteral("Target")) +
             QStringLiteral(") for comparison.\r\n\r\nPlease remove this column from the list of ignored columns."),
         vbExclamation + vbOKOnly);
  return true;
}

// Changes tabs only when the page is not already showing.
void frmCompareDataOptions::ShowIgnorePage() {
  if (tbcContainer->currentIndex() != kIgnorePage) tbcContainer->setCurrentIndex(kIgnorePage);
}
