#pragma once
// A forward-only, read-only pass over the rows of one SELECT, for reads too big
// to hold as a recordset (the data comparison of large tables). Rows come from
// the back end as they are fetched; nothing is kept. The statement counts as
// one, and its time-out covers running it up to the first row.
//
// One reader at a time per connection: some drivers allow no second statement
// while a result is still being read.
#include "platform/ado/AdoConnection.h"

#include <QList>
#include <QVariant>

#include <functional>
#include <memory>

class AdoForwardReader {
 public:
  // Runs the statement on the open connection (its CommandTimeout applies).
  // Throws AdoError when it cannot run or returns no rows. With waiting, the
  // statement runs on a thread of its own until its first rows while this one
  // calls waiting() every 50 ms (to keep a window alive); once that returns
  // false the statement is cancelled (adoErrCancelled, the session unfit).
  AdoForwardReader(AdoConnection& connection, const QString& sql, const std::function<bool()>& waiting = {});
  ~AdoForwardReader();
  AdoForwardReader(const AdoForwardReader&) = delete;
  AdoForwardReader& operator=(const AdoForwardReader&) = delete;

  const QList<AdoColumnInfo>& Columns() const { return m_columns; }
  // The next row into *row (one value per column, as the back end hands them
  // over); false at the end. Throws AdoError.
  bool Fetch(QList<QVariant>* row);
  // Stops reading; the rest of the result is dropped.
  void Close();

 private:
  AdoConnection& m_connection;
  std::unique_ptr<AdoBackendResults> m_results;
  QList<AdoColumnInfo> m_columns;
  bool m_atEnd = false;
};
