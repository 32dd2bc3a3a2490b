#pragma once
// The legend of the colours that mark compared lines in the definition panes.
#include <QDialog>

class QLabel;
class QPushButton;

class frmColorSchema : public QDialog {
  Q_OBJECT
 public:
  explicit frmColorSchema(QWidget* parent = nullptr);
  void ShowUp();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();

  QLabel* lblGen[6] = {};  // 0 heading; 1, 2, 3, 5 descriptions (4 unused)
  QLabel* lblCol[4];
  QWidget* picBottom;
  QPushButton* cmdCancel;
};
