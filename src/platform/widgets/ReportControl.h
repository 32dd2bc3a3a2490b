#pragma once
// The report grid standing in for the ReportControl (rpcReport): columns set up
// one by one, records of items (text or number, optional check box and back
// colour) collected first and shown together by populate().
//
// Rows are numbered from 0; row i shows record i of the last populate().
// Column widths are pixels, as the original grid counts them. Alignment codes:
// 0 left, 1 centred, 2 right.
#include <QAbstractTableModel>
#include <QPageLayout>
#include <QTreeView>
#include <QVariant>
#include <QVector>

struct ReportItem {
  QVariant value;
  bool hasCheckbox = false;
  bool checked = false;
  qint32 backColor = -1;  // Windows colour; -1 the grid's own
  bool isNull = false;    // a database NULL: shown in grey italics, apart from any text
};
using ReportRecord = QVector<ReportItem>;

struct ReportColumnChoice {
  QString caption;
  qint32 data = 0;
};

struct ReportColumn {
  int itemIndex = 0;  // the record item this column shows
  QString caption;
  int width = 0;
  bool resizable = true;
  int alignment = 0;
  bool visible = true;
  bool editable = false;
  bool restrictToList = false;
  QVector<ReportColumnChoice> choices;
};

class ReportModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  QVector<ReportColumn> columns;
  QVector<ReportRecord> records;
  void reset(int shownRows);
  void clearColumns();
  int appendColumn(const ReportColumn& c);
  ReportItem* item(int row, int col);
  const ReportItem* item(int row, int col) const;
  void itemChanged(int row, int col);

 signals:
  void checkToggled(int row, int col);

 private:
  int m_shown = 0;
};

// The list control's alignment codes: 0 left, 1 centred, 2 right.
Qt::Alignment ReportAlignment(int code);

class QPainter;
class QPagedPaintDevice;

class ReportControl : public QTreeView {
  Q_OBJECT
 public:
  explicit ReportControl(QWidget* parent = nullptr);

  void clearColumns();
  int addColumn(int itemIndex, const QString& caption, int width, bool resizable);
  int columnCount() const;
  const ReportColumn& column(int col) const;
  void setColumnAlignment(int col, int code);
  void setColumnVisible(int col, bool visible);
  // Edit kinds: a column with choices edits through a drop-down list; with
  // restrictToList only the listed captions can be chosen.
  void setColumnEditOptions(int col, bool editable, bool restrictToList);
  void addColumnChoice(int col, const QString& caption, qint32 data);
  // Whether the user may edit the editable columns at all (off at first).
  void setAllowEdit(bool on);

  void clearRecords();
  int addRecord(const ReportRecord& record);
  int recordCount() const;
  const ReportRecord& record(int index) const;
  // Shows the records collected so far (one model reset).
  void populate();

  int rowCount() const;
  int rowRecord(int row) const;
  QVariant itemValue(int row, int col) const;
  bool isItemNull(int row, int col) const;
  bool hasItemCheckbox(int row, int col) const;
  bool isItemChecked(int row, int col) const;
  void setItemChecked(int row, int col, bool checked);

  int selectedRow() const;  // first selected row, -1 none
  void setSelectedRow(int row);

  // The text, header and caption fonts of the grid.
  void setPaintFonts(const QFont& font);

  QString tag() const { return m_tag; }
  void setTag(const QString& tag) { m_tag = tag; }

  // Printing: the shown rows under a title line with page numbers, the
  // header row repeated on every page, columns scaled to the page width.
  void setPrintTitle(const QString& title) { m_printTitle = title; }
  QString printTitle() const { return m_printTitle; }
  // Asks for the printer first; false when cancelled or nothing was printed.
  bool printDocument();
  void printPreview();  // modal
  void pageSetup();     // modal; the layout is kept for the next print
  bool printToPdf(const QString& path);
  // Draws every page on the device (its layout is taken as it is); the number of pages.
  int paintPages(QPagedPaintDevice& device) const;

 signals:
  void itemCheck(int row, int col);

 private:
  void applyColumn(int col);

  ReportModel* m_model;
  QString m_tag;
  QString m_printTitle;
  QPageLayout m_pageLayout;
};
