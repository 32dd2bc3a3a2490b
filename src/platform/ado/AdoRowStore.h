#pragma once
// Rows of a recordset in memory, shared by the recordset and its clones. Rows are
// never taken out of the vector: a deleted row is only marked, so a row's index
// (its bookmark - 1) stays valid for every clone.
#include "platform/ado/AdoBackend.h"

#include <QBitArray>
#include <QHash>

#include <memory>
#include <vector>

class AdoConnection;

struct AdoRow {
  QList<QVariant> values;
  QList<QVariant> original;  // as read, or as last written back
  QBitArray changed;         // fields set since the last write-back
  bool pendingNew = false;
  bool pendingModified = false;
  bool pendingDeleted = false;
  bool removed = false;  // gone for good: deleted and written, or an added row cancelled
  bool conflict = false;  // the last write-back found no row to change
};

struct AdoRowStore {
  explicit AdoRowStore(QList<AdoColumnInfo> cols);

  bool Gone(int row) const {
    const AdoRow& r = rows[size_t(row)];
    return r.removed || r.pendingDeleted;
  }
  // First row at or after `row` that is not gone (rows.size() when none).
  int FirstAliveFrom(int row);
  void Append(QList<QVariant> values);
  // A row came back to life (cancelled delete): forget the skip hints.
  void ResetSkips();
  int ColumnIndex(const QString& name) const;  // -1 when none; case-insensitive

  QList<AdoColumnInfo> columns;
  QHash<QString, int> byName;
  std::vector<AdoRow> rows;
  std::vector<int> skip;  // skip[i] > i: rows [i, skip[i]) are gone
  quint64 version = 0;    // bumped whenever rows appear or vanish

  // What was opened, to find the table that changes go back to.
  QString source;
  CommandTypeEnum sourceType = adCmdText;
  bool deferred = false;  // opened as a table: rows are read on first need

  // Resolved on the first write-back.
  bool baseResolved = false;
  QStringList baseName;         // [catalog.][schema.]table, unquoted parts
  QStringList baseColumns;      // per column: the table's column name, empty when not writable
  QList<int> keyColumns;        // columns that identify a row; empty: all comparable columns
};

struct AdoExecResult {
  std::shared_ptr<AdoRowStore> rows;  // first result that has columns; null when none had
  qint64 recordsAffected = -1;
  QList<QVariant> outputs;
};

// Runs one statement on an open connection: counts it, watches its time-out,
// reads the first row-returning result whole and drains the rest.
AdoExecResult AdoExecute(AdoConnection& connection, const AdoStatement& statement);

// Write-back of one row to the base table. Returns the rows the server changed.
qint64 AdoWriteRow(AdoConnection& connection, AdoRowStore& store, int row, qint32 timeoutSeconds);

// "SELECT ... FROM <one table> [alias] [WHERE ...]": the table's name parts, or
// an empty list when the text reads from anything else.
QStringList AdoSingleSourceTable(const QString& sql);
// Splits "[db].[dbo].[t]" / "dbo.t" into unquoted parts.
QStringList AdoSplitTableName(const QString& name);
QString AdoQuoteIdentifier(const QString& name);
