#pragma once
// Registers a simulated server in the program's server list, the way the
// add-server dialog does: Software\QVX51\Servers\ServerN with Name, SQLAuth,
// LoginName, Pwd (protected), MRUDb and an empty Version, and Count raised.
#include <QString>
#include <QtGlobal>

// Returns the server's number N in the list.
qint32 RegisterStandinServer(const QString& name, bool sqlAuth = false, const QString& login = QString(),
                             const QString& password = QString(), const QString& defaultDatabase = QStringLiteral("master"));
