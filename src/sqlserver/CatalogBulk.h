#pragma once
// One side's catalog read whole for a compare-all run, so that a database of
// thousands of objects costs a handful of statements instead of a few per
// object: a distant server charges a round trip for each.
//
// Each kind of rows (table columns, default texts, default names, indexes,
// foreign keys, primary keys) is read in one statement the first time a
// builder asks for it, and held for the run. The stored texts of procedures,
// functions, views and triggers are streamed instead: one statement per type,
// ordered as the object lists are, read forward as the walk asks for them;
// only the texts the walk will still ask for and that came early are held.
//
// Any read that fails gives nullptr, and the builder then runs its own
// per-object query: the texts are the same either way. A read that left the
// connection unfit (a time-out on a busy server, a lost link) opens it afresh
// first, so later reads reach the server; under a TimeoutCatch (a type of a
// compare-all) a time-out is the type's, and no per-object read follows it.
// All statements go over
// the run's connection (already in the database). While a type's texts are
// being streamed nothing else may run on it (a server without MARS allows one
// open result per connection): a read of another kind, or a text the stream
// was not asked for, first reads the rest of the stream and closes it.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"
#include "sqlserver/CatalogRows.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class AdoForwardReader;

class CatalogBulk {
 public:
  CatalogBulk(const ServerRecord& p_Serv, AdoConnectionPtr pcnConnection);
  ~CatalogBulk();

  // Called with what is being read ("reading the list of columns") while a
  // whole-catalog read waits for the server and as its rows come; false
  // stops the read (the objects are then read one by one, or not at all
  // once the run is cancelled).
  using Progress = std::function<bool(const QString& what)>;
  void SetProgress(Progress progress) { m_progress = std::move(progress); }
  CatalogBulk(const CatalogBulk&) = delete;
  CatalogBulk& operator=(const CatalogBulk&) = delete;

  // Grouped by table id (the per-object column query's rows).
  const CatalogRowTable* Columns();
  // Grouped by table id and column id (2005 and later).
  const CatalogRowTable* DefaultTexts();
  // Grouped by table id and default id (2005 and later).
  const CatalogRowTable* DefaultNames();
  // Grouped by table id: every index of the table, not the clustered one alone.
  const CatalogRowTable* Indexes();
  // Grouped by foreign key id (grouping 0) and by table id (grouping 1).
  const CatalogRowTable* ForeignKeys();
  // Grouped by table id: the columns of the table's clustered primary key.
  const CatalogRowTable* PrimaryKeys();

  // Starts streaming the stored texts of the type (10 to 40) for the objects
  // in plngWanted (ids); other objects' texts are passed over. False when the
  // statement failed (TakeTextRows then gives nullptr).
  bool BeginTexts(qint32 penmObjectType, const QSet<qint32>& plngWanted);
  // The text pieces of one wanted object (none when it has no text); nullptr
  // when no stream of that type is open or it broke off.
  std::unique_ptr<CatalogRows> TakeTextRows(qint32 penmObjectType, qint32 plngObjId);
  // Ends the stream: the connection is free again.
  void EndTexts();

 private:
  const CatalogRowTable* Read(std::unique_ptr<CatalogRowTable>& table, bool& tried, const QString& what,
                              const QString& sql, QList<QStringList> groupings);
  bool GoOn(const QString& what) { return !m_progress || m_progress(what); }
  // What a reader asks while the server works on `what`; none without progress.
  std::function<bool()> Waiting(const QString& what) {
    return m_progress ? std::function<bool()>([this, what] { return GoOn(what); }) : std::function<bool()>();
  }
  bool ReadGroup();  // the next object's pieces of the stream into m_pending
  // Reads what is left of the stream (keeping the wanted texts) and closes it,
  // so that another statement can run on the connection.
  void FinishStream();

  ServerRecord m_serv;
  AdoConnectionPtr m_cn;
  Progress m_progress;
  std::unique_ptr<CatalogRowTable> m_columns, m_defaultTexts, m_defaultNames, m_indexes, m_foreignKeys,
      m_primaryKeys;
  bool m_triedColumns = false, m_triedDefaultTexts = false, m_triedDefaultNames = false, m_triedIndexes = false,
       m_triedForeignKeys = false, m_triedPrimaryKeys = false;

  // The text stream.
  std::unique_ptr<AdoForwardReader> m_reader;
  qint32 m_textType = 0;
  bool m_broken = false;
  std::shared_ptr<CatalogColumns> m_textColumns;
  QSet<qint32> m_wanted;                             // not yet taken
  QHash<qint32, QList<QVariantList>> m_early;        // wanted, read before they were asked for
  bool m_haveLookahead = false;
  QVariantList m_lookahead;                          // the first row of the next object
  qint32 m_pendingId = 0;
  QList<QVariantList> m_pending;
};
