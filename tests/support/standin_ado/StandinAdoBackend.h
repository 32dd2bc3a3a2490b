#pragma once
// Plugs the SQL Server stand-in in as the ADO back end: while installed, every
// SQL Server connection (the OLE DB form of connection string) goes to the
// simulated server named by its Data Source, never to ODBC; a name with no
// simulated server fails as an unreachable server does. Connection strings in
// the ODBC form still go to ODBC.
//
//   InstallStandinAdoBackend();
//   auto cn = std::make_shared<AdoConnection>();
//   cn->Open("Provider=SQLOLEDB.1;Data Source=SRC;Initial Catalog=Shop;Integrated Security=SSPI");
#include "platform/ado/AdoBackend.h"

#include <QString>

#include <functional>

void InstallStandinAdoBackend();
void RemoveStandinAdoBackend();

// Shown every statement as the ADO layer hands it to the back end, its
// parameters with the type, size, precision and scale they would bind with
// through ODBC (the stand-in itself takes their values only). Empty: none.
void SetStandinStatementObserver(std::function<void(const AdoStatement&)> observer);

// The stand-in's error source text, as AdoError::source shows it.
QString StandinAdoSourceName();
