#pragma once
// The definition-text tests run the readers on simulated servers holding the
// database "Shop": the shop fixture plus the cases of catalog_defs.sql (and,
// from SQL Server 2008 on, catalog_defs_2008.sql). Error reports and message
// boxes are recorded; a test fails when a reader reports an error it did not expect.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"
#include "support/TestEnv.h"

#include <QList>
#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline QString DefsFixture(const QString& file) { return QStringLiteral(QVX_STANDIN_FIXTURES) + u'/' + file; }

inline const QString kDefsCrLf = QStringLiteral("\r\n");

// Lines joined with CR LF.
inline QString DefsLines(std::initializer_list<const char*> lines) {
  QStringList out;
  for (const char* l : lines) out << QString::fromUtf8(l);
  return out.join(kDefsCrLf);
}

class DefsTest : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    gblnIgnoreIndexes = false;
    StartRecordingOnStandin();
  }

  void TearDown() override {
    StopRecordingOnStandin();
    gblnCancel = gblnTerminating = gblnIgnoreIndexes = false;
  }

  // A server of that version with the database "Shop", and its record as the
  // program keeps it.
  ServerRecord Server(const QString& version = QStringLiteral("9.00.3042.00"), const QString& name = QStringLiteral("SRC")) {
    srv = StandinServer::create(name, version);
    srv->createDatabase(QStringLiteral("Shop"));
    srv->runScriptFile(QStringLiteral("Shop"), DefsFixture(QStringLiteral("shop_source.sql")));
    srv->runScriptFile(QStringLiteral("Shop"), DefsFixture(QStringLiteral("catalog_defs.sql")));
    const qint32 major = version.section(u'.', 0, 0).toInt();
    if (major >= 10) srv->runScriptFile(QStringLiteral("Shop"), DefsFixture(QStringLiteral("catalog_defs_2008.sql")));
    srv->resetCounters();
    ServerRecord r;
    r.strName = name;
    r.Version = version;
    r.NumVersion = major;
    return r;
  }

  // The id of schema.name in Shop.
  qint32 Id(const QString& schema, const QString& name) {
    auto s = srv->connect(QStringLiteral("Shop"));
    auto part = [](QString n) { return n.replace(u']', QStringLiteral("]]")).replace(u'\'', QStringLiteral("''")); };
    const StandinResult r = s->execute(QStringLiteral("SELECT OBJECT_ID('[") + part(schema) + QStringLiteral("].[") +
                                       part(name) + QStringLiteral("]') AS id"));
    return r.sets.value(0).rows.value(0).value(0).toInt();
  }

  void Run(const QString& sql) {
    auto s = srv->connect(QStringLiteral("Shop"));
    s->execute(sql);
  }

  std::shared_ptr<StandinServer> srv;
};
