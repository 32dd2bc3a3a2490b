#pragma once
// The Compare All dialog of the main window: the user ticks object types and
// the structure of all objects of those types is compared. A saved
// comparison replays through it without the user.
#include "compare/forms/CompareAllDialog.h"

class QLabel;

class frmCompareAll : public CompareAllDialog {
  Q_OBJECT
 public:
  explicit frmCompareAll(QWidget* parent = nullptr);

  // True only when a comparison ran to its end; pstrEncObjTypes gets the types
  // ticked for it (empty when nothing was compared).
  bool ShowUp(qint32 plngUnused, const QString& pstrDbName1, const QString& pstrDbName2, QString& pstrEncObjTypes);
  // Ticks the given types and starts by itself at the first activation.
  bool RunSavedProc(qint32 plngUnused, const QString& pstrDbName1, const QString& pstrDbName2,
                    const QString& pstrEncObjTypes, qint32 plngValue1, qint32 plngValue2);

 protected:
  void FirstActivation() override;
  void cmdCompare_Click() override;
  bool IgnoreCancelButton() const override;
  bool IgnoreEscKey() const override;
  bool AnimateInJsonMode() const override { return false; }
  bool ElapsedInJsonMode() const override { return false; }

 private:
  void Form_Load();
  void TickLastChoice();

  QString mstrEncObjTypes;
  bool mblnPlayingSavedProc = false;
  qint32 m_value1 = 0;  // handed in by a replay, not used
  qint32 m_value2 = 0;
  QLabel* lblTotAvailMem;
};
