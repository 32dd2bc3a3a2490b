#pragma once
// Ignored columns: one INI file per mode (1 data comparison, 2 structure
// comparison, 3 data analysis), one section per table key
// "server.database.table", keys "0", "1", ... holding the column names.
#include "core/ServerRecord.h"
#include "core/TableLineRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

struct IgnoredColumnRecord {
  QString strServer;
  QString strDatabase;
  QString strTable;
  QString strColumn;
};

// The mode's file; "" for any other mode.
QString GetIgnoredColumnsIniFile(qint32& penmMode);

// The table's ignored columns in file order (0-based, emptied first); returns
// their number. A key "server.database.schema.name" without a section reads
// the section of "server.database.name" (stored before keys held the schema)
// when that can have been stored for this table (OldTableFullKeyServes).
// A missing file or section, or an unknown mode, gives 0.
qint32 GetIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, QStringList& parrColumns);

// Replaces the table's list as a whole; no columns removes the section. False
// (after a message) when the file could not be written; an unknown mode
// writes nothing and gives False.
bool SaveIgnoredColumns(qint32& penmMode, const QString& pstrTableKey, const QStringList& parrColumns,
                        qint32 plngCount);

// Every ignored column of the mode in file order, and the text of one line
// "server, database, table, column" CR LF each; returns their number.
qint32 GetAllIgnoredColumns(qint32 penmMode, QString& pstrText, QList<IgnoredColumnRecord>& parrColumns);

// Whether the mode's file holds a list of any table of the server's database
// (a section whose key begins "server.database.").
bool HasIgnoredColumnsInDatabase(qint32 penmMode, const QString& pstrServerName, const QString& pstrDbName);

// Server, database and table of a key. With more than three parts the table
// and database are the last two, so a server named by its network address
// keeps its dots.
void SplitTableKey(const QString& pstrTableKey, QString& pstrServer, QString& pstrDatabase, QString& pstrTable);

// What the list of all ignored columns is written into (the ignored-columns
// window's grid and count label).
class IgnoredColumnsGrid {
 public:
  virtual ~IgnoredColumnsGrid() = default;
  virtual void setRows(qint32 plngRows) = 0;
  virtual void setTextMatrix(qint32 plngRow, qint32 plngCol, const QString& pstrText) = 0;
  virtual void setCountCaption(const QString& pstrCaption) = 0;
};
void ScreenWriteAllIgnoredCols(IgnoredColumnsGrid& pGrid, const QList<IgnoredColumnRecord>& parrColumns,
                               qint32 plngCount);

// The table's columns less its data-comparison ignored columns; with
// pblnBuildText their names joined by "," (bracketed with pblnBrackets).
bool GetDataColumnList(QList<TableLineRecord>& parrColumns, qint32& plngUBound, ServerRecord& p_Serv,
                       const QString& pstrDbName, const QString& pstrTable, bool pblnBuildText, bool pblnBrackets,
                       QString& pstrText, qint32 plngObjId);

// Makes GetIgnoredColumns the reader of the catalog readers, and
// HasIgnoredColumnsInDatabase their presence check (start-up).
void InstallIgnoredColumnsReader();
