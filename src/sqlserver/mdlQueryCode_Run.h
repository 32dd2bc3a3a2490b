#pragma once
// Where the catalog readers' queries run: each on a connection of its own
// (single reads, given the server record and database), or all on the caller's
// open connection (long runs, which open one connection per side).
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoRecordset.h"

#include <QString>
#include <QtGlobal>

// GetAdoRS in the database when pcnConnection is unset, else GetAdoRS_FAST on
// it (the connection already points at the database). -1 after a failure,
// whose number and text go to the outs when given; GetAdoRS_FAST then reports
// nothing itself.
qint32 RunCatalogQuery(const AdoConnectionPtr& pcnConnection, const ServerRecord& p_Serv, const QString& pstrDbName,
                       const QString& pstrSQL, AdoRecordsetPtr& prsOut, qint32* plngErrNum = nullptr,
                       QString* pstrErrDesc = nullptr);
