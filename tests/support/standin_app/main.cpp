// The program as a test build: the SQL Server stand-in answers its
// connections when QVX_STANDIN_SETUP names a setup file. When
// QVX_STANDIN_COUNTS names a file, the run writes there, as it ends, what
// each server saw: its logins and the statements with the session of each.
#include <QFile>
#include <new>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

#include "app/Main.h"
#include "automation/modResultCollector.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinSetup.h"

namespace {

void WriteCounts() {
  const QString path = qEnvironmentVariable("QVX_STANDIN_COUNTS");
  if (path.isEmpty()) return;
  QJsonArray servers;
  for (const std::shared_ptr<StandinServer>& srv : StandinServer::all()) {
    QJsonArray log, sessions;
    for (const QString& sql : srv->statementLog()) log << sql;
    for (int session : srv->statementSessions()) sessions << session;
    servers << QJsonObject{{"name", srv->name()},
                           {"logins", srv->connectionsOpened()},
                           {"statements", srv->statementsRun()},
                           {"log", log},
                           {"sessions", sessions}};
  }
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(QJsonDocument(QJsonObject{{"servers", servers}}).toJson());
}

}  // namespace

int main(int argc, char** argv) {
  // QVX_STANDIN_STARTED: a file made as the program starts, without the heap
  // (under a memory cap a library's own start-up can fail before this).
  if (const char* started = std::getenv("QVX_STANDIN_STARTED")) ::close(::open(started, O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  // Under a tight memory cap the servers themselves may not fit: that run
  // never reached the program. A second failure can come while the first
  // unwinds: it ends the run the same way.
  const std::terminate_handler previous = std::set_terminate([] { std::_Exit(70); });
  try {
    if (!InstallStandinFromEnvironment()) return 70;
  } catch (const std::bad_alloc&) {
    return 70;
  }
  std::set_terminate(previous);
  static ProcessExitHook ending;
  // The program ends without exit handlers: the servers' folders go first.
  ending = SetProcessExitHook([](int status) {
    WriteCounts();
    StandinServer::removeFolders();
    ending(status);
  });
  const int status = Main(argc, argv);
  WriteCounts();
  StandinServer::removeFolders();
  return status;
}
