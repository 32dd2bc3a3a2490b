#include "platform/ado/AdoRecordset.h"

#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoCriteria.h"
#include "platform/ado/AdoRowStore.h"

#include <algorithm>
#include <limits>

namespace {

const QString kSource = QStringLiteral("ADODB.Recordset");

[[noreturn]] void NoCurrentRecord() {
  throw AdoError(adErrNoCurrentRecord,
                 QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested "
                                "operation requires a current record."),
                 kSource);
}

[[noreturn]] void InvalidArgument() {
  throw AdoError(adErrInvalidArgument,
                 QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict "
                                "with one another."),
                 kSource);
}

[[noreturn]] void RowNotFound() {
  throw AdoError(adoErrRowNotFound,
                 QStringLiteral("Row cannot be located for updating. Some values may have been changed since it "
                                "was last read."),
                 kSource);
}

[[noreturn]] void ItemNotFound() {
  throw AdoError(adErrItemNotFound,
                 QStringLiteral("Item cannot be found in the collection corresponding to the requested name or "
                                "ordinal."),
                 kSource);
}

constexpr qint64 kEnd = std::numeric_limits<qint64>::max();

}  // namespace

// ---- fields -----------------------------------------------------------------

qint32 AdoFields::Count() const {
  m_rs->CheckOpen();
  return qint32(m_rs->m_store->columns.size());
}

AdoField AdoFields::Item(qint32 index) const {
  m_rs->CheckOpen();
  if (index < 0 || index >= m_rs->m_store->columns.size()) ItemNotFound();
  return AdoField(m_rs, index);
}

AdoField AdoFields::Item(const QString& name) const {
  m_rs->CheckOpen();
  const int index = m_rs->m_store->ColumnIndex(name);
  if (index < 0) ItemNotFound();
  return AdoField(m_rs, index);
}

QString AdoField::Name() const { return m_rs->m_store->columns[m_index].name; }
DataTypeEnum AdoField::Type() const { return m_rs->m_store->columns[m_index].type; }
qint32 AdoField::DefinedSize() const { return m_rs->m_store->columns[m_index].definedSize; }
quint8 AdoField::Precision() const { return m_rs->m_store->columns[m_index].precision; }
quint8 AdoField::NumericScale() const { return m_rs->m_store->columns[m_index].numericScale; }
QVariant AdoField::Value() const { return m_rs->FieldValue(m_index); }
void AdoField::SetValue(const QVariant& value) { m_rs->SetFieldValue(m_index, value); }

qint32 AdoField::ActualSize() const {
  const QVariant v = Value();
  if (v.isNull()) return 0;
  if (v.metaType().id() == QMetaType::QString) return qint32(v.toString().size());
  if (v.metaType().id() == QMetaType::QByteArray) return qint32(v.toByteArray().size());
  return DefinedSize();
}

QVariant AdoField::OriginalValue() const {
  const int row = m_rs->CurrentRow();
  return m_rs->m_store->rows[size_t(row)].original[m_index];
}

// ---- opening ------------------------------------------------------------------

AdoRecordset::AdoRecordset() = default;
AdoRecordset::~AdoRecordset() = default;

void AdoRecordset::CheckOpen() const {
  if (!m_store)
    throw AdoError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."),
                   kSource);
}

void AdoRecordset::CheckUpdatable() const {
  CheckOpen();
  if (m_lockType == adLockReadOnly || m_lockType == adLockUnspecified)
    throw AdoError(adErrFeatureNotAvailable,
                   QStringLiteral("Current Recordset does not support updating. This may be a limitation of the "
                                  "provider, or of the selected locktype."),
                   kSource);
}

void AdoRecordset::SetActiveConnection(AdoConnectionPtr connection) { m_connection = std::move(connection); }

QString AdoRecordset::Source() const { return m_store ? m_store->source : QString(); }

void AdoRecordset::Open(const QString& source, AdoConnectionPtr connection, CursorTypeEnum cursorType,
                        LockTypeEnum lockType, qint32 options) {
  if (m_store)
    throw AdoError(adErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."), kSource);
  AdoConnectionPtr cn = connection ? connection : m_connection;
  if (!cn || cn->State() != adStateOpen) AdoThrowInvalidConnection();

  qint32 type = options < 0 ? adCmdText : (options & (adCmdText | adCmdTable | adCmdStoredProc | adCmdTableDirect));
  if (type == 0) type = adCmdText;
  const bool table = type == adCmdTable || type == adCmdTableDirect;
  AdoStatement st;
  st.commandType = type == adCmdStoredProc ? adCmdStoredProc : adCmdText;
  // A table opened by name is usually opened to add rows: read its shape now,
  // its rows only when something looks at them.
  st.text = table ? QStringLiteral("SELECT * FROM ") + source + QStringLiteral(" WHERE 1 = 0") : source;
  st.timeoutSeconds = cn->CommandTimeout();
  OpenStatement(st, cn, nullptr, cursorType, lockType);
  if (m_store) {
    m_store->source = source;
    m_store->sourceType = table ? adCmdTable : st.commandType;
    m_store->deferred = table;
    m_pos = 0;
  }
}

void AdoRecordset::Open(const AdoCommandPtr& command, CursorTypeEnum cursorType, LockTypeEnum lockType,
                        qint32 options) {
  if (m_store)
    throw AdoError(adErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."), kSource);
  if (!command) InvalidArgument();
  const AdoConnectionPtr cn = command->ActiveConnection();
  if (!cn || cn->State() != adStateOpen) AdoThrowInvalidConnection();
  const AdoStatement st = command->Statement(options);
  OpenStatement(st, cn, command, cursorType, lockType);
  if (m_store) {
    m_store->source = command->CommandText();
    m_store->sourceType = command->CommandType() == adCmdTable ? adCmdTable : st.commandType;
  }
}

void AdoRecordset::OpenStatement(const AdoStatement& statement, const AdoConnectionPtr& connection,
                                 const AdoCommandPtr& command, CursorTypeEnum cursorType, LockTypeEnum lockType) {
  const AdoExecResult r = AdoExecute(*connection, statement);
  if (command) command->TakeOutputs(r.outputs);
  if (cursorType != adOpenUnspecified) m_cursorType = cursorType;
  if (lockType != adLockUnspecified) m_lockType = lockType;
  m_connection = connection;
  if (r.rows) AttachRows(r.rows, connection, m_cursorType, m_lockType);
}

void AdoRecordset::AttachRows(std::shared_ptr<AdoRowStore> rows, AdoConnectionPtr connection,
                              CursorTypeEnum cursorType, LockTypeEnum lockType) {
  m_store = std::move(rows);
  m_connection = std::move(connection);
  m_cursorType = cursorType;
  m_lockType = lockType;
  m_filter = qint32(adFilterNone);
  m_criteria.reset();
  ResetView();
  m_editMode = adEditNone;
  m_pos = m_store->deferred ? 0 : NextVisible(0);
}

void AdoRecordset::Close() {
  CheckOpen();
  m_store.reset();
  m_criteria.reset();
  m_filter = qint32(adFilterNone);
  ResetView();
  m_editMode = adEditNone;
  m_pos = 0;
}

void AdoRecordset::EnsureRows() {
  if (!m_store || !m_store->deferred) return;
  if (!m_connection || m_connection->State() != adStateOpen) AdoThrowInvalidConnection();
  AdoStatement st;
  st.text = QStringLiteral("SELECT * FROM ") + m_store->source;
  st.timeoutSeconds = m_connection->CommandTimeout();
  AdoExecResult r = AdoExecute(*m_connection, st);

  // Rows added since the open and not written yet stay, after the table's rows;
  // added rows already written come back with the table's rows.
  const int current = (m_pos >= 0 && m_pos < qint64(m_store->rows.size())) ? int(m_pos) : -1;
  std::vector<AdoRow> rows;
  if (r.rows) rows = std::move(r.rows->rows);
  qint64 keptCurrent = -1;
  for (int i = 0; i < int(m_store->rows.size()); ++i) {
    AdoRow& old = m_store->rows[size_t(i)];
    if (!old.pendingNew || old.removed) continue;
    if (i == current) keptCurrent = qint64(rows.size());
    rows.push_back(std::move(old));
  }
  m_store->rows = std::move(rows);
  m_store->deferred = false;
  m_store->ResetSkips();
  ++m_store->version;
  m_pos = keptCurrent >= 0 ? keptCurrent : NextVisible(0);
}

void AdoRecordset::SyncDeferred() {
  if (m_store->deferred && !HasPos(m_pos)) EnsureRows();
}

// ---- the view -----------------------------------------------------------------

void AdoRecordset::ResetView() {
  m_filtered = false;
  m_pendingOnly = false;
  m_view.clear();
  m_scanned = 0;
  m_scanLimit = 0;
  m_countVersion = ~quint64(0);
}

bool AdoRecordset::MatchesFilter(int row) const {
  const AdoRow& r = m_store->rows[size_t(row)];
  if (m_pendingOnly) return r.pendingNew || r.pendingModified;
  return m_criteria && m_criteria->Matches(r.values);
}

bool AdoRecordset::HasPos(qint64 pos) {
  if (pos < 0) return false;
  if (!m_filtered) return pos < qint64(m_store->rows.size());
  while (qint64(m_view.size()) <= pos && m_scanned < m_scanLimit) {
    // Deleted rows are jumped over, so a lookup on a recordset whose matched
    // rows get deleted one by one stays cheap.
    const int row = m_store->FirstAliveFrom(m_scanned);
    if (row >= m_scanLimit) {
      m_scanned = m_scanLimit;
      break;
    }
    m_scanned = row + 1;
    if (MatchesFilter(row)) m_view.push_back(row);
  }
  return pos < qint64(m_view.size());
}

int AdoRecordset::RowAt(qint64 pos) const { return m_filtered ? m_view[size_t(pos)] : int(pos); }

qint64 AdoRecordset::ViewSize() {
  if (!m_filtered) return qint64(m_store->rows.size());
  HasPos(kEnd - 1);
  return qint64(m_view.size());
}

qint64 AdoRecordset::NextVisible(qint64 pos) {
  if (pos < 0) pos = 0;
  if (!m_filtered) return m_store->FirstAliveFrom(int(qMin<qint64>(pos, qint64(m_store->rows.size()))));
  while (HasPos(pos) && m_store->Gone(RowAt(pos))) ++pos;
  return HasPos(pos) ? pos : qint64(m_view.size());
}

qint64 AdoRecordset::PreviousVisible(qint64 pos) {
  pos = qMin(pos, ViewSize() - 1);
  while (pos >= 0 && m_store->Gone(RowAt(pos))) --pos;
  return pos;
}

qint64 AdoRecordset::PositionOfRow(int row) {
  if (!m_filtered) return row < qint64(m_store->rows.size()) ? row : -1;
  for (qint64 pos = 0; HasPos(pos); ++pos)
    if (m_view[size_t(pos)] == row) return pos;
  return -1;
}

qint64 AdoRecordset::StartPosition(const QVariant& start) {
  if (start.metaType().id() == QMetaType::Int || start.metaType().id() == QMetaType::LongLong) {
    switch (start.toInt()) {
      case adBookmarkFirst: return NextVisible(0);
      case adBookmarkLast: return PreviousVisible(ViewSize() - 1);
      case adBookmarkCurrent: return m_pos;
      default: InvalidArgument();
    }
  }
  bool ok = false;
  const double mark = start.toDouble(&ok);
  const qint64 row = qint64(mark) - 1;
  if (!ok || row < 0 || row >= qint64(m_store->rows.size())) InvalidArgument();
  const qint64 pos = PositionOfRow(int(row));
  if (pos < 0) InvalidArgument();
  return pos;
}

// ---- position -----------------------------------------------------------------

// A deleted current row is neither BOF nor EOF, as in ADO: "Do Until EOF:
// Delete: MoveNext" empties a recordset. Past either end of a recordset with no
// visible row, both are true.
bool AdoRecordset::IsBOF() {
  CheckOpen();
  SyncDeferred();
  return m_pos < 0 || (!HasPos(m_pos) && AllGone());
}

bool AdoRecordset::IsEOF() {
  CheckOpen();
  SyncDeferred();
  return m_pos >= 0 ? !HasPos(m_pos) : AllGone();
}

qint64 AdoRecordset::RecordCount() {
  CheckOpen();
  EnsureRows();
  if (m_countVersion != m_store->version || m_filtered) {
    const qint64 size = ViewSize();
    qint64 count = 0;
    for (qint64 pos = 0; pos < size; ++pos)
      if (!m_store->Gone(RowAt(pos))) ++count;
    m_count = count;
    m_countVersion = m_store->version;
  }
  return m_count;
}

qint64 AdoRecordset::AbsolutePosition() {
  CheckOpen();
  EnsureRows();
  if (AllGone()) return adPosUnknown;
  if (m_pos < 0) return adPosBOF;
  if (!HasPos(m_pos)) return adPosEOF;
  qint64 ordinal = 0;
  for (qint64 pos = 0; pos <= m_pos; ++pos)
    if (!m_store->Gone(RowAt(pos))) ++ordinal;
  return qMax<qint64>(ordinal, 1);
}

void AdoRecordset::SetAbsolutePosition(qint64 position) {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (position < 1) InvalidArgument();
  qint64 pos = NextVisible(0);
  for (qint64 i = 1; i < position && HasPos(pos); ++i) pos = NextVisible(pos + 1);
  if (!HasPos(pos)) InvalidArgument();
  m_pos = pos;
}

// Both refuse only when BOF and EOF were both true; when every row has been
// deleted meanwhile they leave the recordset at BOF and EOF.
void AdoRecordset::MoveFirst() {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (IsBOF() && IsEOF()) NoCurrentRecord();
  m_pos = NextVisible(0);
}

void AdoRecordset::MoveLast() {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (IsBOF() && IsEOF()) NoCurrentRecord();
  m_pos = PreviousVisible(ViewSize() - 1);
}

void AdoRecordset::MoveNext() {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (IsEOF()) NoCurrentRecord();
  m_pos = NextVisible(m_pos + 1);
}

void AdoRecordset::MovePrevious() {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (IsBOF()) NoCurrentRecord();
  m_pos = PreviousVisible(m_pos - 1);
}

void AdoRecordset::Move(qint64 numRecords, const QVariant& start) {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (IsBOF() && IsEOF()) NoCurrentRecord();
  qint64 pos = start.isValid() ? StartPosition(start) : m_pos;
  const bool atEnd = pos >= 0 && !HasPos(pos);
  if (numRecords == 0) {
    if (pos < 0 || atEnd) NoCurrentRecord();
  } else if ((numRecords > 0 && atEnd) || (numRecords < 0 && pos < 0)) {
    NoCurrentRecord();
  }
  for (qint64 i = 0; i < qAbs(numRecords); ++i) {
    if (numRecords > 0) {
      pos = NextVisible(pos + 1);
      if (!HasPos(pos)) break;
    } else {
      pos = PreviousVisible(pos - 1);
      if (pos < 0) break;
    }
  }
  m_pos = pos;
}

QVariant AdoRecordset::Bookmark() { return QVariant(double(CurrentRow() + 1)); }

void AdoRecordset::SetBookmark(const QVariant& bookmark) {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (bookmark.metaType().id() != QMetaType::Double) InvalidArgument();
  m_pos = StartPosition(bookmark);
}

AdoRecordsetPtr AdoRecordset::Clone(LockTypeEnum lockType) {
  CheckOpen();
  EnsureRows();
  auto clone = std::make_shared<AdoRecordset>();
  clone->m_cursorLocation = m_cursorLocation;
  clone->m_cacheSize = m_cacheSize;
  clone->m_marshalOptions = m_marshalOptions;
  clone->AttachRows(m_store, m_connection, m_cursorType, lockType == adLockUnspecified ? m_lockType : lockType);
  return clone;
}

void AdoRecordset::Find(const QString& criteria, qint64 skipRecords, SearchDirectionEnum direction,
                        const QVariant& start) {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  const AdoCriteria c = AdoCriteria::Parse(criteria, m_store->columns, true);
  qint64 pos = start.isValid() ? StartPosition(start) : m_pos;
  if (direction == adSearchBackward) {
    if (pos >= 0 && !HasPos(pos)) pos = ViewSize() - 1;
    for (pos = PreviousVisible(pos - skipRecords); pos >= 0; pos = PreviousVisible(pos - 1)) {
      if (c.Matches(m_store->rows[size_t(RowAt(pos))].values)) {
        m_pos = pos;
        return;
      }
    }
    m_pos = -1;
    return;
  }
  if (pos < 0) pos = 0;
  for (pos = NextVisible(pos + skipRecords); HasPos(pos); pos = NextVisible(pos + 1)) {
    if (c.Matches(m_store->rows[size_t(RowAt(pos))].values)) {
      m_pos = pos;
      return;
    }
  }
  m_pos = ViewSize();
}

void AdoRecordset::SetFilter(const QVariant& filter) {
  CheckOpen();
  EnsureRows();
  FinishEdit();
  if (filter.metaType().id() == QMetaType::QString || filter.metaType().id() == QMetaType::QByteArray) {
    const QString text = filter.toString().trimmed();
    if (text.isEmpty()) {
      m_criteria.reset();
      ResetView();
    } else {
      auto criteria = std::make_shared<AdoCriteria>(AdoCriteria::Parse(text, m_store->columns, false));
      ResetView();
      m_criteria = std::move(criteria);
      m_filtered = true;
    }
  } else {
    bool ok = false;
    const int group = filter.isValid() ? filter.toInt(&ok) : adFilterNone;
    if (filter.isValid() && !ok) InvalidArgument();
    if (group == adFilterNone) {
      m_criteria.reset();
      ResetView();
    } else if (group == adFilterPendingRecords) {
      m_criteria.reset();
      ResetView();
      m_filtered = true;
      m_pendingOnly = true;
    } else {
      InvalidArgument();
    }
  }
  m_filter = filter;
  m_scanLimit = int(m_store->rows.size());
  m_pos = NextVisible(0);
}

// ---- rows and fields ------------------------------------------------------------

int AdoRecordset::CurrentRow() {
  CheckOpen();
  SyncDeferred();
  if (m_pos < 0 || !HasPos(m_pos)) NoCurrentRecord();
  return RowAt(m_pos);
}

int AdoRecordset::CurrentLiveRow() {
  const int row = CurrentRow();
  if (m_store->Gone(row))
    throw AdoError(adoErrDeletedRow,
                   QStringLiteral("Row handle referred to a deleted row or a row marked for deletion."), kSource);
  return row;
}

QVariant AdoRecordset::FieldValue(int index) { return m_store->rows[size_t(CurrentLiveRow())].values[index]; }

void AdoRecordset::SetFieldValue(int index, const QVariant& value) {
  CheckUpdatable();
  AdoRow& row = m_store->rows[size_t(CurrentLiveRow())];
  const int n = int(m_store->columns.size());
  if (m_editMode == adEditNone) {
    m_editSnapshot = row.values;
    m_changedSnapshot = row.changed;
    m_editMode = adEditInProgress;
  }
  row.values[index] = value;
  if (row.changed.size() < n) row.changed.resize(n);
  row.changed.setBit(index);
}

qint32 AdoRecordset::Status() {
  const AdoRow& row = m_store->rows[size_t(CurrentRow())];
  qint32 s = 0;
  if (row.pendingNew) s |= adRecNew;
  if (row.pendingModified) s |= adRecModified;
  if (row.pendingDeleted) s |= adRecDeleted;
  if (row.removed) s |= adRecDBDeleted;
  if (row.conflict) s |= adRecConcurrencyViolation;
  return s == 0 ? qint32(adRecUnmodified) : s;
}

void AdoRecordset::AddNew() {
  CheckUpdatable();
  FinishEdit();
  m_posBeforeAdd = m_pos;
  const int n = int(m_store->columns.size());
  AdoRow row;
  for (int i = 0; i < n; ++i) row.values.append(QVariant());
  row.original = row.values;
  row.changed = QBitArray(n);
  row.pendingNew = true;
  m_store->rows.push_back(std::move(row));
  ++m_store->version;
  const int index = int(m_store->rows.size()) - 1;
  if (m_filtered) {
    m_view.push_back(index);
    m_pos = qint64(m_view.size()) - 1;
  } else {
    m_pos = index;
  }
  m_editMode = adEditAdd;
  m_editSnapshot.clear();
}

void AdoRecordset::AddNew(const QStringList& fields, const QVariantList& values) {
  if (fields.size() != values.size()) InvalidArgument();
  AddNew();
  for (int i = 0; i < fields.size(); ++i) Fields(fields[i]).SetValue(values[i]);
  Update();
}

void AdoRecordset::Update() {
  CheckOpen();
  if (m_editMode == adEditNone) return;
  const int index = CurrentRow();
  AdoRow& row = m_store->rows[size_t(index)];
  const EditModeEnum mode = m_editMode;
  if (mode == adEditInProgress && !row.pendingNew) row.pendingModified = true;
  m_editMode = adEditNone;
  if (!Immediate()) return;
  try {
    WriteNow(index);
  } catch (...) {
    m_editMode = mode;  // the caller may still CancelUpdate
    throw;
  }
}

void AdoRecordset::Update(const QStringList& fields, const QVariantList& values) {
  if (fields.size() != values.size()) InvalidArgument();
  for (int i = 0; i < fields.size(); ++i) Fields(fields[i]).SetValue(values[i]);
  Update();
}

void AdoRecordset::FinishEdit() {
  if (m_editMode != adEditNone) Update();
}

void AdoRecordset::CancelUpdate() {
  CheckOpen();
  if (m_editMode == adEditAdd) {
    AdoRow& row = m_store->rows[size_t(CurrentRow())];
    row.pendingNew = false;
    row.removed = true;
    ++m_store->version;
    m_pos = m_posBeforeAdd;
  } else if (m_editMode == adEditInProgress) {
    AdoRow& row = m_store->rows[size_t(CurrentRow())];
    row.values = m_editSnapshot;
    row.changed = m_changedSnapshot;
  }
  m_editMode = adEditNone;
}

void AdoRecordset::WriteNow(int row) {
  if (!m_connection || m_connection->State() != adStateOpen) AdoThrowInvalidConnection();
  if (AdoWriteRow(*m_connection, *m_store, row, m_connection->CommandTimeout()) == 0) {
    m_store->rows[size_t(row)].conflict = true;
    RowNotFound();
  }
  MarkWritten(row);
}

void AdoRecordset::MarkWritten(int index) {
  AdoRow& row = m_store->rows[size_t(index)];
  if (row.pendingDeleted) {
    row.pendingDeleted = false;
    row.removed = true;
  } else {
    row.original = row.values;
    row.changed.fill(false);
  }
  row.pendingNew = false;
  row.pendingModified = false;
  row.conflict = false;
  ++m_store->version;
}

void AdoRecordset::Delete(AffectEnum affect) {
  CheckUpdatable();
  if (affect != adAffectCurrent) InvalidArgument();
  if (m_editMode != adEditNone) CancelUpdate();
  const int index = CurrentLiveRow();
  AdoRow& row = m_store->rows[size_t(index)];
  ++m_store->version;
  if (row.pendingNew) {  // never written: nothing to tell the server
    row.pendingNew = false;
    row.removed = true;
    return;
  }
  row.pendingDeleted = true;
  if (!Immediate()) return;
  try {
    WriteNow(index);
  } catch (...) {
    m_store->rows[size_t(index)].pendingDeleted = false;
    m_store->ResetSkips();
    ++m_store->version;
    throw;
  }
}

void AdoRecordset::UpdateBatch(AffectEnum affect) {
  CheckOpen();
  FinishEdit();
  if (!m_connection || m_connection->State() != adStateOpen) AdoThrowInvalidConnection();
  const int only = affect == adAffectCurrent ? CurrentRow() : -1;
  bool conflicts = false;
  // Deletes first, then changes, then new rows: a key freed in this batch can be reused.
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < int(m_store->rows.size()); ++i) {
      if (only >= 0 && i != only) continue;
      const AdoRow& row = m_store->rows[size_t(i)];
      if (row.removed) continue;
      const bool wanted = pass == 0 ? row.pendingDeleted
                          : pass == 1 ? (row.pendingModified && !row.pendingDeleted)
                                      : (row.pendingNew && !row.pendingDeleted);
      if (!wanted) continue;
      if (AdoWriteRow(*m_connection, *m_store, i, m_connection->CommandTimeout()) == 0) {
        m_store->rows[size_t(i)].conflict = true;
        conflicts = true;
        continue;
      }
      MarkWritten(i);
    }
  }
  if (conflicts) RowNotFound();
}

void AdoRecordset::CancelBatch(AffectEnum /*affect*/) {
  CheckOpen();
  m_editMode = adEditNone;
  for (AdoRow& row : m_store->rows) {
    if (row.removed) continue;
    if (row.pendingNew) {
      row.pendingNew = false;
      row.removed = true;
    }
    if (row.pendingModified) {
      row.values = row.original;
      row.changed.fill(false);
      row.pendingModified = false;
    }
    row.pendingDeleted = false;
    row.conflict = false;
  }
  m_store->ResetSkips();
  ++m_store->version;
}
