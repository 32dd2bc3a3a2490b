#pragma once
// Saves the comparison just made under a name the user types, so that it can
// be replayed from the main window or the command line.
#include "automation/modSavedProcess.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

class frmSaveComparison : public QDialog {
  Q_OBJECT
 public:
  explicit frmSaveComparison(QWidget* parent = nullptr);

  // pdef: the comparison as its window describes it (Id, Print, AutoClose and
  // the export fields are not read; CSVWrapInQuot is stored as given; the
  // object names only when their count is above 0). pblnSaved: the store wrote
  // it; pstrName: the trimmed name of the last OK, empty without one.
  void ShowUp(const SavedProcess& pdef, bool& pblnSaved, QString& pstrName);
  void PrefillComparisonName();

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Form_Load();
  void cmdOK_Click();
  bool ValidateProcessName();

  SavedProcess m_def;
  QString mstrProcessName;
  bool mblnSaved = false;
  QStringList m_savedNames;
  bool mblnBusy = false;
  bool mblnActivated = false;

  QLabel* lblGen[5];
  QLineEdit* txtProcessName;
  QListView* lstServers;
  QCheckBox* optPrint;
  QCheckBox* chkAutoClose;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdHelp;
};

// Opens the dialog for the definition: the report window's Save Comparison
// and the data differences window's Save call it.
void OpenSaveComparison(const SavedProcess& pdef, bool& pblnSaved, QString& pstrName);
