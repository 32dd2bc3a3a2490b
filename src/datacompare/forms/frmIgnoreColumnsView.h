#pragma once
// The list of every ignored column of the data-comparison (mode 1) or the
// structure-comparison (mode 2) file, with copies to the clipboard, a file
// and the text editor.
#include <QDialog>
#include <QString>

class FlexGrid;
class QLabel;
class QPushButton;

class frmIgnoreColumnsView : public QDialog {
  Q_OBJECT
 public:
  explicit frmIgnoreColumnsView(QWidget* parent = nullptr);

  static void ShowUp(qint32 penmMode);

  void Form_Load();
  void cmdCopyClip_Click();
  void cmdCopyToFile_Click();
  void cmdSendToNotepad_Click();
  const QString& ReportText() const { return mstrText; }

  QLabel* lblGen;
  FlexGrid* vsfGrid;
  QLabel* lblCount;
  QPushButton* cmdCopyClip;
  QPushButton* cmdCopyToFile;
  QPushButton* cmdSendToNotepad;
  QPushButton* cmdExit;

 private:
  qint32 menmMode = 0;
  QString mstrText;
  bool mblnBusy = false;
};
