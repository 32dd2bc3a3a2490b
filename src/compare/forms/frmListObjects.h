#pragma once
// Picks the objects of one type, on both sides, for a selective comparison.
#include "core/ServerRecord.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

class QLabel;
class QPushButton;
class PVListBox;
class SyntaxEditPane;

// The rows of one side's object list (column 0 the listed name, column 2 the
// object id, an optional hidden column 3 the object's own name: with it a
// ticked object is handed on by schema and name). By default the side's list as the main window loads it; tests
// install their own (an empty loader brings the default back).
using ListObjectsLoader =
    std::function<QVector<QStringList>(ServerRecord& serv, qint32 objectType, const QString& dbName, qint32 side)>;
ListObjectsLoader SetListObjectsLoader(ListObjectsLoader loader);  // returns the previous one

struct ListObjectsShowUpArgs {
  QString pstrDbName1;
  QString pstrDbName2;
  qint32 penmObjectType = 0;
  // out
  bool pblnOK = false;
  bool pblnAllSelected = false;  // every listed row of both sides was ticked
  qint32 plngSelCountSource = 0;
  qint32 plngSelCountTarget = 0;
  QStringList parrSource;
  QStringList parrTarget;
};

class frmListObjects : public QDialog {
  Q_OBJECT
 public:
  explicit frmListObjects(QWidget* parent = nullptr);
  void ShowUp(ListObjectsShowUpArgs& args);

 protected:
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Form_Load();
  void cmdOK_Click();
  void MirrorCheck(int side, int row, bool checked);

  bool mblnActivated = false;
  bool mblnBusy = false;
  QString m_dbName1, m_dbName2;
  QString m_typeName;
  qint32 menmObjectType = 0;
  bool mblnOK = false;
  qint32 m_countSource = 0, m_countTarget = 0;
  QStringList m_source, m_target;
  qint32 m_listedSource = 0, m_listedTarget = 0;

  QLabel* lblGen[7];
  QLabel* lblObjectType;
  QLabel* lblServer1;
  QLabel* lblServer2;
  QLabel* lblDb1;
  QLabel* lblDb2;
  PVListBox* pvlSqlObj[2];
  SyntaxEditPane* sedTextDummy;
  QPushButton* cmdOK;
  QPushButton* cmdCancel;
  QPushButton* cmdSelectAll;
  QPushButton* cmdDeselectAll;
  QPushButton* cmdHelp;
};
