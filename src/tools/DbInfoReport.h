#pragma once
// The database-information report: the objects of one database by type,
// tables with their row counts, as a plain text for the report window.
#include "core/ServerRecord.h"
#include "sqlserver/modNew.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

// The window the report is built for. Cancelled() is asked before each type,
// after its query and between the rows of a list; ShowName gets each name.
class DbInfoProgress : public ListTextOwner {
 public:
  // Step 0..5 begins with its caption ("Analyzing tables...").
  virtual void StepStarted(qint32 step, const QString& caption) = 0;
  virtual void StepFinished(qint32 step) = 0;
};

// The types in report order: tables, procedures, functions, views, triggers, relationships.
inline constexpr qint32 kDbInfoTypes[6] = {50, 10, 20, 30, 40, 60};

// The line naming the side's schema or owner filter; "" when none is applied.
QString DbInfoFilterLine(qint32 penmServerIndex);

// Lists every type of the side's database. True, with the report in
// pstrReport, when all six types were listed; false (pstrReport untouched)
// when the progress asked to stop. A type whose query failed (reported by
// the query runner) says so in the report and the run goes on.
bool GetDbInfo(ServerRecord& p_Serv, const QString& pstrDbName, qint32 penmServerIndex, bool pblnIgnoreSysObjects,
               const QDate& pdtToday, DbInfoProgress& pProgress, QString& pstrReport);
