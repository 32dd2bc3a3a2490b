#pragma once
// The tip of the day: one tip of the program's tips file at a time, in file
// order, starting after the one shown last; remembers the last tip and the
// "show at start-up" choice when it closes.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class frmTip : public QDialog {
  Q_OBJECT
 public:
  // Loads the tips from gstrAppPath + "TipOfDay.txt".
  explicit frmTip(QWidget* parent = nullptr);
  ~frmTip() override;

  // Fills the tips from the file and shows the next tip; false (tips
  // untouched) when the path is empty or the file is missing.
  bool LoadTips(const QString& pstrPath);
  void DisplayCurrentTip();
  void cmdNextTip_Click();

  qint32 CurrentTip() const { return m_currentTip; }
  const QStringList& Tips() const { return m_tips; }

  QLabel* lblTipText = nullptr;
  QLabel* lblTipNum = nullptr;
  QPushButton* cmdNextTip = nullptr;
  QCheckBox* chkLoadTipsAtStartup = nullptr;
  QPushButton* cmdOK = nullptr;

  void done(int r) override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Form_Unload();

  QStringList m_tips;
  qint32 m_currentTip = 0;
  bool m_unloaded = false;
};
