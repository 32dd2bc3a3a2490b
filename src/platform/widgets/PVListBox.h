#pragma once
// The check list standing in for the PVListBox control (pvlDb, pvlSqlObj):
// rows of several text columns, a check box and a selection state per row.
//
// Rows are numbered from 0, -1 is no row. Filling goes through setRows /
// appendRows (one model change for the whole batch). selectChange fires for
// every row that becomes selected, by the user or by code; fillers set the
// tag "OFF" so the windows' handlers can ignore their own changes.
#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>
#include <QVector>

class PVListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  void setColumns(int n);
  void setCheckBoxes(bool on);
  bool checkBoxes() const { return m_checkBoxes; }
  void setRows(QVector<QStringList> rows);
  void appendRows(const QVector<QStringList>& rows);
  QString cell(int row, int col) const;
  bool isChecked(int row) const;
  void setChecked(int row, bool on);
  void setAllChecked(bool on);

 signals:
  void checkToggled(int row, bool checked);

 private:
  int m_columns = 1;
  bool m_checkBoxes = true;
  QVector<QStringList> m_rows;
  QVector<char> m_checked;
};

class PVListBox : public QTreeView {
  Q_OBJECT
 public:
  explicit PVListBox(QWidget* parent = nullptr);

  void setColumnCount(int n);
  int columnCount() const;
  void setCheckBoxes(bool on);
  void setMultiSelect(bool on);

  // Replaces all rows; each row gives its column texts (missing ones empty).
  void setRows(QVector<QStringList> rows);
  void appendRows(const QVector<QStringList>& rows);
  void clearRows() { setRows({}); }

  int listCount() const;
  QString subItem(int row, int col) const;
  // Column 0 of the selected row (the current one when it is selected);
  // empty when nothing is selected.
  QString text() const;

  bool isChecked(int row) const;
  void setChecked(int row, bool on);
  void setAllChecked(bool on);

  bool isSelected(int row) const;
  void setSelected(int row, bool on);
  void setAllSelected(bool on);

  int currentRow() const;
  void ensureRowVisible(int row);

  QString tag() const { return m_tag; }
  void setTag(const QString& tag) { m_tag = tag; }

 signals:
  void selectChange(int row);
  void itemCheck(int row, bool checked);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  // A key or click moves the selection in several steps; selectChange waits
  // until the view has taken all of them, so a handler that turns the event
  // loop (a definition read) never sees the view half-way.
  template <class Handle> void afterInput(Handle handle);
  void selectionMoved(int row);

  PVListModel* m_model;
  QString m_tag;
  int m_inputDepth = 0;
  int m_rowMovedDuringInput = -1;
};
