#pragma once
// Texts of relationships (foreign keys) and primary-key constraints, the
// executable script of a relationship, and a database's object list as a
// numbered text. Every reader picks one object: by id when given (1 or more),
// else by schema and name, else the one of that name in dbo first. The key
// readers take an optional open connection (already in the database) for
// their query; without one the query opens a connection of its own.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoRecordset.h"

class CatalogBulk;

#include <QString>
#include <QtGlobal>

// TABLE t / CONSTRAINT [fk] / FOREIGN KEY [a], [b] / REFERENCES [rt] [x], [y]:
// all column pairs in key order; "" when there is no such foreign key.
// The key readers take rows of the compare-all run's CatalogBulk of the side
// when given one, and the id.
QString GetForeignKeyText(const ServerRecord& p_Serv, const QString& pstrProcName, const QString& pstrDatabaseName,
                          qint32 plngObjId = 0, const AdoConnectionPtr& pcnConnection = nullptr,
                          CatalogBulk* pBulk = nullptr);
// The blocks CONSTRAINT / FOREIGN KEY / REFERENCES of every foreign key of the
// table, ordered by key name, one empty line between them.
QString GetAllForeignKeysTextForTable(const ServerRecord& p_Serv, const QString& pstrTableName,
                                      const QString& pstrDatabaseName, qint32 plngTableId = 0,
                                      const AdoConnectionPtr& pcnConnection = nullptr, CatalogBulk* pBulk = nullptr);
// The statement that creates the foreign key:
//   ALTER TABLE [s].[t] ADD CONSTRAINT [fk] FOREIGN KEY ([a], [b]) REFERENCES [s].[rt] ([x], [y])
// pstrParentTable (when given) receives "[s].[t]", for the header's drop block.
QString GetForeignKeyScript(const ServerRecord& p_Serv, const QString& pstrProcName, const QString& pstrDatabaseName,
                            qint32 plngObjId = 0, QString* pstrParentTable = nullptr,
                            const AdoConnectionPtr& pcnConnection = nullptr);
// CONSTRAINT [pk] / PRIMARY KEY CLUSTERED / ON COLUMN [a], [b] / ON TABLE [t];
// "" for a missing or non-clustered key and while gblnCancel is set.
// plngTableId is the key's table (as the constraint list gives it).
QString GetConstraintText(const ServerRecord& p_Serv, const QString& pstrProcName, const QString& pstrDatabaseName,
                          qint32 plngTableId = 0, const AdoConnectionPtr& pcnConnection = nullptr,
                          CatalogBulk* pBulk = nullptr);
// One row per column pair of each foreign key, in key order: of the keys
// `where` picks ("WHERE so.id = ..."), ordered by key name; with an empty
// `where`, of every key, ordered by table id (column tableid) first.
QString ForeignKeySql(const ServerRecord& p_Serv, const QString& where);

// The window a list text is built for: its Cancel button and its progress label.
class ListTextOwner {
 public:
  virtual ~ListTextOwner() = default;
  virtual bool Cancelled() = 0;
  virtual void ShowName(const QString& pstrName) = 0;
};

// One line per row of an object list (name in field 0, id in field 2): with
// numbers, the running number right-aligned in four columns and two blanks;
// tables (50) get " (n records)". A name that repeats in the list or holds "."
// is given with its schema (ObjectReportName), so that each line names one
// object. Stops with the lines so far when the owner
// is cancelled; a table that cannot be counted is listed as not counted.
QString RecordsetToString(ListTextOwner* pfrmOwner, const AdoRecordsetPtr& prs, qint32 penmObjectType,
                          ServerRecord& p_Serv, const QString& pstrDbName, bool pblnWithNumbers);

// Blanks that right-align a number of up to four digits in four columns.
QString GetNumberPadding(qint32 plngNumber);
