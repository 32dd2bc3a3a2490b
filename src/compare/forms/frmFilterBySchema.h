#pragma once
// Lets the user tick the schemas (or owners) whose objects a side lists and
// compares.
#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;
class ReportControl;

inline constexpr qint32 kFilterTypeSchema = 1;
inline constexpr qint32 kFilterTypeOwner = 2;

struct FilterBySchemaShowUpArgs {
  QStringList parrItems;  // the names offered
  qint32 plngCount = 0;
  qint32 penmServerIndex = 0;
  bool pblnFilterOn = false;  // out: some, not all, names ticked
  QString pstrSelected;       // out: the ticked names "a,c" while the filter is on
  qint32 penmFilterType = kFilterTypeSchema;
  // The side's stored filter of the dialog's kind, which pre-ticks the rows:
  // the caller hands in its pair (gblnSchemaFilterSource and
  // gstrSchemaFilterSource for side 0 ...; the owner marks, which stay off).
  bool blnCurrentFilterOn = false;
  QString strCurrentFilter;
};

class frmFilterBySchema : public QDialog {
  Q_OBJECT
 public:
  explicit frmFilterBySchema(QWidget* parent = nullptr);

  // True when the user confirmed; the outputs are set only then.
  bool ShowUp(FilterBySchemaShowUpArgs& args);
  void SetDataChangedFlag() { m_dataChanged = true; }
  void CleanDataChangedFlag() { m_dataChanged = false; }

 public slots:
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Form_Load();
  void LoadGrid();
  void rpcReport_ItemCheck(int row, int col);
  void cmdSave_Click();
  bool SaveData();

  FilterBySchemaShowUpArgs m_args;
  bool mblnConfirmed = false;
  bool mblnFilterOn = false;
  QString mstrSelected;
  bool m_dataChanged = false;
  bool mblnActivated = false;
  bool mblnBusy = false;

  QLabel* lblGen;
  ReportControl* rpcReport;
  QLabel* lblCount;
  QWidget* picBottom;
  QPushButton* cmdSave;
  QPushButton* cmdCancel;
};
