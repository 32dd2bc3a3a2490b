#pragma once
// ADODB.Recordset. Every recordset is static and held in memory: Open reads all
// rows of the first result that has rows (a table opened by name reads its rows
// only when something needs them, so AddNew on a big table stays cheap). It keeps
// its connection for write-back until ActiveConnection is set to nullptr, after
// which the rows stay and can still be changed, but only in memory.
//
// Position: IsBOF()/IsEOF() as ADO; both are true when no row is visible, but a
// deleted current row is neither until the recordset moves. Move* while both are
// true, MoveNext at EOF, MovePrevious at BOF and reading a field at BOF/EOF raise
// adErrNoCurrentRecord; reading a field of a deleted row raises adoErrDeletedRow.
//
// Changes: with adLockBatchOptimistic, Update keeps a row's changes pending
// until UpdateBatch; with adLockOptimistic/adLockPessimistic Update writes at
// once. Moving off a row being edited updates it first. Write-back goes to the
// base table that the driver's column metadata names, else the one table of
// "SELECT ... FROM <table> [WHERE ...]" or of a table opened by name; rows are
// found by the table's primary key, or by all original values when the key is
// not among the columns (text/ntext/image left out). A row the server no longer
// has is marked adRecConcurrencyViolation and UpdateBatch raises
// adoErrRowNotFound after trying every other row.
//
// Find and Filter follow AdoCriteria.h. Find searches from the current row
// (from the first row when at BOF going forward, from the last when at EOF going
// backward) and leaves the recordset at EOF (BOF going backward) when nothing
// matches. Filter shows the rows that pass; adFilterNone or "" shows all again;
// adFilterPendingRecords shows added and changed rows. A filtered recordset does
// not see rows added through another clone until its filter is set again.
//
// Bookmarks are doubles (the row's number in the shared rows); Clone shares the
// rows and changes, with its own position (first row) and no filter.
#include "platform/ado/AdoConnection.h"

#include <QBitArray>
#include <QStringList>
#include <QVariant>

#include <vector>

struct AdoRowStore;
class AdoCriteria;

class AdoField {
 public:
  QString Name() const;
  DataTypeEnum Type() const;
  qint32 DefinedSize() const;
  quint8 Precision() const;
  quint8 NumericScale() const;
  // Characters of a text, bytes of binary data, 0 for NULL, else DefinedSize.
  qint32 ActualSize() const;
  QVariant Value() const;
  void SetValue(const QVariant& value);
  bool IsNull() const { return Value().isNull(); }
  QVariant OriginalValue() const;

 private:
  friend class AdoRecordset;
  friend class AdoFields;
  AdoField(AdoRecordset* rs, int index) : m_rs(rs), m_index(index) {}
  AdoRecordset* m_rs;
  int m_index;
};

class AdoFields {
 public:
  qint32 Count() const;
  // adErrItemNotFound for a bad index or an unknown name; names are case-insensitive.
  AdoField Item(qint32 index) const;
  AdoField Item(const QString& name) const;
  AdoField operator[](qint32 index) const { return Item(index); }
  AdoField operator[](const QString& name) const { return Item(name); }

 private:
  friend class AdoRecordset;
  explicit AdoFields(AdoRecordset* rs) : m_rs(rs) {}
  AdoRecordset* m_rs;
};

class AdoRecordset : public std::enable_shared_from_this<AdoRecordset> {
 public:
  AdoRecordset();
  ~AdoRecordset();
  AdoRecordset(const AdoRecordset&) = delete;
  AdoRecordset& operator=(const AdoRecordset&) = delete;

  CursorLocationEnum CursorLocation() const { return m_cursorLocation; }
  void SetCursorLocation(CursorLocationEnum location) { m_cursorLocation = location; }
  CursorTypeEnum CursorType() const { return m_cursorType; }
  void SetCursorType(CursorTypeEnum type) { m_cursorType = type; }
  LockTypeEnum LockType() const { return m_lockType; }
  void SetLockType(LockTypeEnum type) { m_lockType = type; }
  qint32 CacheSize() const { return m_cacheSize; }
  void SetCacheSize(qint32 rows) { m_cacheSize = rows; }
  MarshalOptionsEnum MarshalOptions() const { return m_marshalOptions; }
  void SetMarshalOptions(MarshalOptionsEnum options) { m_marshalOptions = options; }
  AdoConnectionPtr ActiveConnection() const { return m_connection; }
  // nullptr disconnects: the rows stay, changes are no longer written back.
  void SetActiveConnection(AdoConnectionPtr connection);
  QString Source() const;

  // options: adCmdText (default), adCmdTable (source is a table name),
  // adCmdStoredProc. A statement that returns no rows leaves the recordset closed.
  void Open(const QString& source, AdoConnectionPtr connection = nullptr,
            CursorTypeEnum cursorType = adOpenUnspecified, LockTypeEnum lockType = adLockUnspecified,
            qint32 options = adCmdUnspecified);
  void Open(const AdoCommandPtr& command, CursorTypeEnum cursorType = adOpenUnspecified,
            LockTypeEnum lockType = adLockUnspecified, qint32 options = adCmdUnspecified);
  void Close();
  ObjectStateEnum State() const { return m_store ? adStateOpen : adStateClosed; }

  bool IsBOF();
  bool IsEOF();
  qint64 RecordCount();
  qint64 AbsolutePosition();  // 1-based, or adPosBOF / adPosEOF / adPosUnknown
  void SetAbsolutePosition(qint64 position);
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  // start: a bookmark, adBookmarkFirst/adBookmarkLast (int), or empty for the current row.
  void Move(qint64 numRecords, const QVariant& start = {});

  QVariant Bookmark();
  void SetBookmark(const QVariant& bookmark);
  AdoRecordsetPtr Clone(LockTypeEnum lockType = adLockUnspecified);

  void Find(const QString& criteria, qint64 skipRecords = 0, SearchDirectionEnum direction = adSearchForward,
            const QVariant& start = {});
  QVariant Filter() const { return m_filter; }
  void SetFilter(const QVariant& filter);

  AdoFields Fields() { return AdoFields(this); }
  AdoField Fields(qint32 index) { return Fields().Item(index); }
  AdoField Fields(const QString& name) { return Fields().Item(name); }

  void AddNew();
  void AddNew(const QStringList& fields, const QVariantList& values);
  void Update();
  void Update(const QStringList& fields, const QVariantList& values);
  void CancelUpdate();
  void Delete(AffectEnum affect = adAffectCurrent);
  void UpdateBatch(AffectEnum affect = adAffectAll);
  void CancelBatch(AffectEnum affect = adAffectAll);
  EditModeEnum EditMode() const { return m_editMode; }
  qint32 Status();  // RecordStatusEnum flags of the current row

  // For the layer's own classes: show rows that were read elsewhere.
  void AttachRows(std::shared_ptr<AdoRowStore> rows, AdoConnectionPtr connection, CursorTypeEnum cursorType,
                  LockTypeEnum lockType);

 private:
  friend class AdoField;
  friend class AdoFields;

  void CheckOpen() const;
  void CheckUpdatable() const;
  void EnsureRows();
  void OpenStatement(const AdoStatement& statement, const AdoConnectionPtr& connection,
                     const AdoCommandPtr& command, CursorTypeEnum cursorType, LockTypeEnum lockType);

  // The view: all shared rows, or those passing the filter (found lazily).
  bool HasPos(qint64 pos);
  int RowAt(qint64 pos) const;
  qint64 ViewSize();
  qint64 NextVisible(qint64 pos);      // first visible at or after pos, or the view's size
  qint64 PreviousVisible(qint64 pos);  // last visible at or before pos, or -1
  qint64 PositionOfRow(int row);       // -1 when the view does not hold it
  bool MatchesFilter(int row) const;
  bool AllGone() { return !HasPos(NextVisible(0)); }
  void SyncDeferred();
  qint64 StartPosition(const QVariant& start);
  void ResetView();

  int CurrentRow();          // row index of the current row; raises at BOF/EOF
  int CurrentLiveRow();      // also raises on a deleted row
  void FinishEdit();         // implicit Update before moving
  void WriteNow(int row);    // immediate write-back of one row
  void MarkWritten(int row);
  bool Immediate() const { return m_lockType == adLockOptimistic || m_lockType == adLockPessimistic; }
  QVariant FieldValue(int index);
  void SetFieldValue(int index, const QVariant& value);

  std::shared_ptr<AdoRowStore> m_store;
  AdoConnectionPtr m_connection;
  CursorLocationEnum m_cursorLocation = adUseServer;
  CursorTypeEnum m_cursorType = adOpenForwardOnly;
  LockTypeEnum m_lockType = adLockReadOnly;
  qint32 m_cacheSize = 1;
  MarshalOptionsEnum m_marshalOptions = adMarshalAll;

  QVariant m_filter = qint32(adFilterNone);
  std::shared_ptr<AdoCriteria> m_criteria;
  bool m_filtered = false;
  bool m_pendingOnly = false;
  std::vector<int> m_view;  // filtered: rows found so far
  int m_scanned = 0;        // filtered: shared rows examined so far
  int m_scanLimit = 0;      // filtered: rows that existed when the filter was set

  qint64 m_pos = 0;  // view position; -1 = BOF, >= view size = EOF
  EditModeEnum m_editMode = adEditNone;
  QList<QVariant> m_editSnapshot;
  QBitArray m_changedSnapshot;
  qint64 m_posBeforeAdd = 0;

  quint64 m_countVersion = ~quint64(0);
  qint64 m_count = 0;
};
