#pragma once
// Registers a simulated server in the program's server list, the way the
// add-server dialog does: Software\QVX51\Servers\ServerN with Name, SQLAuth,
// LoginName, Pwd (protected), MRUDb and an empty Version, and Count raised.
#include <QString>
#include <QtGlobal>

// Returns the server's number N in the list.
qint32 RegisterStandinServer(const QString& name, bool sqlAuth = false, const QString& login = QString(),
                             const QString& password = QString(), const QString& defaultDatabase = QStringLiteral("master"));

// The two sides of the comparison tests: server "S1" with database "A" (the
// source) and "S2" with "B" (the target), each filled by its script, version
// 10.50; registered in the server list when asked.
void CreateSourceAndTargetServers(const char* sourceScript, const char* targetScript, bool registerThem);
// gt_Serv 0 and 1 set to those two servers, as a connected main window has them.
void UseSourceAndTargetServers();
