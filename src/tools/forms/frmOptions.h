#pragma once
// "Options": the program-wide settings on pages chosen in a tree at the left.
// OK checks and writes them all; closing with unsaved changes asks first.
#include "tools/OptionsSettings.h"

#include <QDialog>

class QComboBox;
#include <QHash>
#include <QList>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class frmOptions : public QDialog {
  Q_OBJECT
 public:
  explicit frmOptions(QWidget* parent = nullptr);

  // Shows the dialog modally; True when the settings were saved at least once.
  static bool ShowUp(QWidget* parent = nullptr);

  void SetDataChangedFlag() { mblnDataChanged = true; }
  void CleanDataChangedFlag() { mblnDataChanged = false; }
  bool IsDataChanged() const { return mblnDataChanged; }

  void cmdSave_Click();
  void TreeViewIcons_NodeClick(QTreeWidgetItem* node);
  // The page of that id shown, every other frame hidden.
  void LoadPage(qint32 plngPageId);
  static bool IsSelectionValid(qint32 plngId);
  qint32 VisiblePage() const;

  // ---- controls ------------------------------------------------------------
  QTreeWidget* TreeViewIcons = nullptr;
  QHash<qint32, QFrame*> grpOpt;  // by page id
  QHash<qint32, QLabel*> shcShortcutCaption;
  QHash<qint32, QLabel*> lblHeader;
  QHash<qint32, QLabel*> lblInfo;
  QCheckBox *chkAutoConnect, *chkPreserveDbSel, *chkAutoSelTargetObj, *chkFilterOfflineDbs, *chkIgnoreColSeq,
      *chkAnalyzeConstraints, *chkAutoSaveSchemas, *chkIgnoreSysObjects, *chkIgnoreIndexes, *chkIgnoreComments,
      *chkIgnoreWhitespaces, *chkCaseSensitive, *chkDataComp, *chkDataCaseSensitive;
  QComboBox* cmbOdbcDriver = nullptr;  // the SQL Server ODBC drivers installed here
  QRadioButton* optCurLoc[2] = {};
  QLineEdit *txtTimeout, *txtMaxRows, *txtCacheSize;
  QWidget* picBottom = nullptr;
  QPushButton* cmdSave = nullptr;
  QPushButton* cmdCancel = nullptr;

  bool mblnActivated = false;
  bool mblnBusy = false;
  bool mblnDataChanged = false;
  bool mblnSaved = false;
  qint32 mlngSelNodeIndex = 0;
  qint32 mlngProvider = 1;  // the stored provider, written back as it was

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void done(int r) override;

 private:
  // Pages (frmOptions_Pages.cpp).
  void BuildPages(QWidget* host);
  void BuildOptionsTree();
  void LoadCaptions();
  QTreeWidgetItem* NodeAt(qint32 index) const;  // 1-based, in the order added
  QList<QTreeWidgetItem*> m_nodes;

  void LoadData();
  bool ValidateData();
  bool SaveData();
  OptionsValues ControlValues() const;
  qint32 AskSaveChanges();
  void CheckUnsavedChanges(bool& pblnKeepOpen);
  void ControlChanged();
};
