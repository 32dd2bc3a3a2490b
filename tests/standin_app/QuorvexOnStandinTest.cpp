// The test build of the program with its servers simulated: the setup named
// by QVX_STANDIN_SETUP is loaded before start-up, or the run ends at once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <sys/resource.h>

#include "TestEnv.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"

namespace {

struct ProgramRun {
  int exitCode = -1;
  QString stderrText;
};

// counts: a file the run writes each server's logins and statements to.
ProgramRun runProgram(const QString& setup, const QStringList& args,
                      const std::function<void()>& inChild = nullptr, const QString& counts = QString(),
                      const QList<QPair<QString, QString>>& extraEnv = {}) {
  QProcess p;
  if (inChild) p.setChildProcessModifier(inChild);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("QVX_STANDIN_SETUP"), setup);
  if (!counts.isEmpty()) env.insert(QStringLiteral("QVX_STANDIN_COUNTS"), counts);
  for (const auto& [name, value] : extraEnv) env.insert(name, value);
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QVX_STANDIN_EXECUTABLE), args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    ADD_FAILURE() << "the program did not end";
  }
  return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

QString writeSetup(const QTemporaryDir& dir, const QString& script) {
  const QString path = dir.filePath(QStringLiteral("setup.json"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral(R"({"servers": [
      {"name": "SRC", "version": "9.00.3042.00",
       "databases": [{"name": "ShopSource", "scripts": ["%1"]}],
       "register": {"database": "ShopSource"}},
      {"name": "TGT", "logins": [{"login": "app", "password": "pw"}],
       "register": {"sqlAuth": true, "login": "app", "password": "pw"}}]})")
              .arg(script)
              .toUtf8());
  return path;
}

TEST(QuorvexOnStandin, LoadsTheServersAndRegistersThemOnce) {
  ResetTestHome();
  QTemporaryDir dir;
  const QString setup = writeSetup(dir, QStringLiteral(QVX_STANDIN_FIXTURES "/shop_source.sql"));
  const QString json = dir.filePath(QStringLiteral("list.json"));
  for (int i = 0; i < 2; ++i) {
    const ProgramRun r = runProgram(setup, {QStringLiteral("/ListSavedComps"), QStringLiteral("/JsonOut:") + json});
    EXPECT_NE(r.exitCode, 70) << r.stderrText.toStdString();
    EXPECT_TRUE(QFile::exists(json));
  }
  ReadServersData();
  ASSERT_EQ(gServers.size(), 2);
  EXPECT_EQ(gServers[0].strName, QStringLiteral("SRC"));
  EXPECT_EQ(gServers[0].MRUDb, QStringLiteral("ShopSource"));
  EXPECT_EQ(gServers[1].strName, QStringLiteral("TGT"));
  EXPECT_TRUE(gServers[1].SQLAuth);
}

TEST(QuorvexOnStandin, ABrokenSetupEndsTheRunWithItsReason) {
  ResetTestHome();
  QTemporaryDir dir;
  const ProgramRun r = runProgram(writeSetup(dir, QStringLiteral("missing.sql")), {QStringLiteral("/ListSavedComps")});
  EXPECT_EQ(r.exitCode, 70);
  EXPECT_TRUE(r.stderrText.contains(QStringLiteral("stand-in setup failed: cannot read")) && r.stderrText.contains(QStringLiteral("missing.sql"))) << r.stderrText.toStdString();
}

// Two servers holding the compare-all fixtures, both registered.
QString writeCompareSetup(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("compare.json"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QStringLiteral(R"({"servers": [
      {"name": "SRC", "version": "9.00.3042.00",
       "databases": [{"name": "Sales", "scripts": ["%1/compare_all_source.sql"]}],
       "register": {"database": "Sales"}},
      {"name": "TGT", "version": "9.00.3042.00",
       "databases": [{"name": "Sales_QA", "scripts": ["%1/compare_all_target.sql"]}],
       "register": {"database": "Sales_QA"}}]})")
              .arg(QStringLiteral(QVX_STANDIN_FIXTURES))
              .toUtf8());
  return path;
}

void writeSavedComparisons(const QByteArray& sections) {
  QDir(TestHome()).mkpath(QStringLiteral("Documents"));
  writeBytes(TestHome() + QStringLiteral("/Documents/qvx_comps.ini"), sections);
}

QByteArray savedProcedures(const QByteArray& name, int id, int subType, int subSubType,
                           const QByteArray& exportPath = QByteArray()) {
  return "[" + name + "]\r\nName=" + name + "\r\nCompType=1\r\nCompSubType=" + QByteArray::number(subType) +
         "\r\nCompSubSubType=" + QByteArray::number(subSubType) +
         "\r\nEncObjTypes=0,1,0,0,0,0,0,0\r\nCompMethod=-1\r\nServerName1=SRC\r\nServerName2=TGT\r\n"
         "DbName1=Sales\r\nDbName2=Sales_QA\r\nTableName1=p_changed\r\nTableName2=p_changed\r\n"
         "ExportFilePath=" + exportPath + "\r\nExportType=0\r\nId=" + QByteArray::number(id) +
         "\r\nSelCompCountSource=0\r\nSelCompCountTarget=0\r\nPrint=False\r\nObjId1=0\r\nObjId2=0\r\n"
         "CSVWrapInQuot=False\r\nAutoClose=False\r\n\r\n";
}

// The document with both time stamps replaced by T.
QString maskedDocument(const QString& path) {
  static const QRegularExpression stamp(
      QStringLiteral("\"(started_utc|finished_utc)\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\""));
  return QString::fromLatin1(readBytes(path)).replace(stamp, QStringLiteral("\"\\1\": \"T\""));
}

}  // namespace

TEST(QuorvexOnStandin, ReplaysSavedStructureComparisonsIntoTheJsonDocument) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedProcedures("All procedures", 4, 20, 20) + savedProcedures("One procedure", 5, 35, 0) +
                        savedProcedures("Broken", 6, 40, 0));
  const QString setup = writeCompareSetup(dir);
  struct Case {
    const char* id;
    int exitCode;
    QStringList document;
  };
  const Case cases[] = {
      {"4", 0, {"{",
           "  \"schema_version\": 1,",
           "  \"qvx_version\": \"6.0.206\",",
           "  \"comparison_id\": 4,",
           "  \"comparison_name\": \"All procedures\",",
           "  \"started_utc\": \"T\",",
           "  \"finished_utc\": \"T\",",
           "  \"status\": \"success\",",
           "  \"errors\": [],",
           "  \"warnings\": [],",
           "  \"results\": {",
           "    \"comparison_type\": \"schema\",",
           "    \"scope\": \"all_objects\",",
           "    \"source\": { \"server\": \"SRC\", \"database\": \"Sales\" },",
           "    \"target\": { \"server\": \"TGT\", \"database\": \"Sales_QA\" },",
           "    \"options\": { \"case_sensitive\": false, \"ignore_comments\": true, \"ignore_whitespace\": true, \"ignored_columns_in_use\": false },",
           "    \"summary\": { \"total_different\": 1, \"total_only_in_source\": 1, \"total_only_in_target\": 1, \"is_identical\": false },",
           "    \"object_types\": [",
           "      {",
           "        \"object_type\": \"procedures\",",
           "        \"source_count\": 3,",
           "        \"target_count\": 3,",
           "        \"different\": [",
           "          { \"name\": \"p_changed\", \"columns_ignored\": false }",
           "        ],",
           "        \"only_in_source\": [\"p_src_only\"],",
           "        \"only_in_target\": [\"p_tgt_only\"],",
           "        \"identical\": [\"p_same\"],",
           "        \"identical_count\": 1,",
           "        \"identical_truncated\": false",
           "      }",
           "    ]",
           "  }",
           "}",
           ""}},
      {"5", 0, {"{",
           "  \"schema_version\": 1,",
           "  \"qvx_version\": \"6.0.206\",",
           "  \"comparison_id\": 5,",
           "  \"comparison_name\": \"One procedure\",",
           "  \"started_utc\": \"T\",",
           "  \"finished_utc\": \"T\",",
           "  \"status\": \"success\",",
           "  \"errors\": [],",
           "  \"warnings\": [],",
           "  \"results\": {",
           "    \"comparison_type\": \"schema\",",
           "    \"scope\": \"selective\",",
           "    \"source\": { \"server\": \"SRC\", \"database\": \"Sales\", \"object\": \"SRC.Sales.p_changed\" },",
           "    \"target\": { \"server\": \"TGT\", \"database\": \"Sales_QA\", \"object\": \"TGT.Sales_QA.p_changed\" },",
           "    \"options\": { \"case_sensitive\": false, \"ignore_comments\": true, \"ignore_whitespace\": true, \"ignored_columns_in_use\": false },",
           "    \"summary\": { \"total_different\": 1, \"total_only_in_source\": 0, \"total_only_in_target\": 0, \"is_identical\": false },",
           "    \"object_types\": [",
           "      {",
           "        \"object_type\": \"procedures\",",
           "        \"source_count\": 1,",
           "        \"target_count\": 1,",
           "        \"different\": [",
           "          { \"name\": \"p_changed\", \"columns_ignored\": false,",
           "          \"lines_changed\": 1, \"lines_inserted\": 0, \"lines_deleted\": 0, \"lines_unchanged\": 2 }",
           "        ],",
           "        \"only_in_source\": [],",
           "        \"only_in_target\": [],",
           "        \"identical\": [],",
           "        \"identical_count\": 0,",
           "        \"identical_truncated\": false",
           "      }",
           "    ]",
           "  }",
           "}",
           ""}},
      {"6", 5, {"{",
           "  \"schema_version\": 1,",
           "  \"qvx_version\": \"6.0.206\",",
           "  \"comparison_id\": 6,",
           "  \"comparison_name\": \"Broken\",",
           "  \"started_utc\": \"T\",",
           "  \"finished_utc\": \"T\",",
           "  \"status\": \"error\",",
           "  \"errors\": [",
           "    { \"code\": \"ENGINE_ERROR\", \"message\": \"Comparison sub type not defined - aborting comparison.\", \"target\": \"\" }",
           "  ],",
           "  \"warnings\": [],",
           "  \"results\": null",
           "}",
           ""}},
      {"9", 3, {"{",
           "  \"schema_version\": 1,",
           "  \"qvx_version\": \"6.0.206\",",
           "  \"comparison_id\": 0,",
           "  \"comparison_name\": \"\",",
           "  \"started_utc\": \"T\",",
           "  \"finished_utc\": \"T\",",
           "  \"status\": \"error\",",
           "  \"errors\": [",
           "    { \"code\": \"COMP_NOT_FOUND\", \"message\": \"Saved comparison 9 not found.\", \"target\": \"\" }",
           "  ],",
           "  \"warnings\": [],",
           "  \"results\": null",
           "}",
           ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString json = dir.filePath(QStringLiteral("r%1.json").arg(QLatin1String(c.id)));
    const ProgramRun r = runProgram(setup, {QStringLiteral("/RunSavedComp:") + QLatin1String(c.id),
                                            QStringLiteral("/JsonOut:") + json});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText.toStdString();
    EXPECT_EQ(maskedDocument(json).toStdString(), c.document.join(QStringLiteral("\r\n")).toStdString());
  }
}

// Headless and without a JSON path nobody could close the report windows:
// they close themselves and the run ends with its status (the missing path
// is a warning).
TEST(QuorvexOnStandin, HeadlessReplayWithoutJsonPathEnds) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedProcedures("All procedures", 4, 20, 20) + savedProcedures("One procedure", 5, 35, 0) +
                        savedProcedures("Broken", 6, 40, 0));
  const QString setup = writeCompareSetup(dir);
  // Every status but 0 and 1 is said in one line on the terminal, nothing else is.
  const struct {
    const char* id;
    int exitCode;
    const char* line;
  } cases[] = {{"4", 1, ""},
               {"5", 1, ""},
               {"6", 5, "Quorvex: Comparison sub type not defined - aborting comparison.\n"},
               {"9", 3, "Quorvex: Saved comparison 9 not found.\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const ProgramRun r = runProgram(setup, {QStringLiteral("/RunSavedComp:") + QLatin1String(c.id)});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText.toStdString();
    EXPECT_EQ(r.stderrText.toStdString(), c.line);
  }
}

// A Target whose login is refused: the run ends with the server's own words,
// naming the server, on the terminal and in the document; the database it
// could not list is never said to be missing.
TEST(QuorvexOnStandin, ARefusedLoginNamesTheServerAndNothingElse) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedProcedures("All procedures", 4, 20, 20));
  const QString setup = dir.filePath(QStringLiteral("login.json"));
  writeBytes(setup, QStringLiteral(R"({"servers": [
      {"name": "SRC", "version": "9.00.3042.00",
       "databases": [{"name": "Sales", "scripts": ["%1/compare_all_source.sql"]}],
       "register": {"database": "Sales"}},
      {"name": "TGT", "version": "9.00.3042.00", "logins": [{"login": "app", "password": "pw"}],
       "databases": [{"name": "Sales_QA", "scripts": ["%1/compare_all_target.sql"]}],
       "register": {"sqlAuth": true, "login": "app", "password": "wrong"}}]})")
                        .arg(QStringLiteral(QVX_STANDIN_FIXTURES))
                        .toUtf8());
  const QString json = dir.filePath(QStringLiteral("r.json"));
  for (bool withJson : {true, false}) {
    SCOPED_TRACE(withJson);
    QStringList args{QStringLiteral("/RunSavedComp:4")};
    if (withJson) args << QStringLiteral("/JsonOut:") + json;
    const ProgramRun r = runProgram(setup, args);
    EXPECT_EQ(r.exitCode, 5) << r.stderrText.toStdString();
    EXPECT_TRUE(r.stderrText.startsWith(
                    QStringLiteral("Quorvex: The server TGT (database Master) refused the login: Login failed for user 'app'.")) &&
                r.stderrText.count(u'\n') == 1)
        << r.stderrText.toStdString();
    if (withJson) {
      const QString doc = maskedDocument(json);
      EXPECT_TRUE(doc.contains(QStringLiteral("Login failed for user 'app'."))) << doc.toStdString();
      EXPECT_FALSE(doc.contains(QStringLiteral("not found"))) << doc.toStdString();
      EXPECT_FALSE(doc.contains(QStringLiteral("GetAdoRS"))) << doc.toStdString();
    }
  }
  QString log;
  for (const QFileInfo& f : QDir(TestHome() + QStringLiteral("/.local/share/Quorvex")).entryInfoList({"qvx_*.log"}))
    log += QString::fromUtf8(readBytes(f.filePath()));
  EXPECT_TRUE(log.contains(QStringLiteral("Login failed"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("not found"))) << log.toStdString();
}

// A process that cannot start a thread (each thread would want a stack
// larger than the address space left): the headless replay still ends, with
// its document, and never waits for ever on work that cannot start.
TEST(QuorvexOnStandin, AHeadlessReplayThatCannotStartAThreadEnds) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedProcedures("Everything", 4, 10, 10) + savedProcedures("All procedures", 5, 20, 20));
  const QString setup = writeCompareSetup(dir);
  for (const char* id : {"4", "5"}) {
    SCOPED_TRACE(id);
    const QString json = dir.filePath(QStringLiteral("r%1.json").arg(QLatin1String(id)));
    const ProgramRun r =
        runProgram(setup, {QStringLiteral("/RunSavedComp:") + QLatin1String(id), QStringLiteral("/JsonOut:") + json},
                   [] {
                     rlimit stack{rlim_t(4) << 30, rlim_t(4) << 30};
                     setrlimit(RLIMIT_STACK, &stack);
                     rlimit as{rlim_t(3) << 30, rlim_t(3) << 30};
                     setrlimit(RLIMIT_AS, &as);
                   });
    const QString doc = maskedDocument(json);
    EXPECT_EQ(r.exitCode, 5) << r.stderrText.toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("\"code\": \"ENGINE_ERROR\", \"message\": \"Error 0: The program could not start a thread")))
        << doc.toStdString();
  }
}

namespace {

// Two servers holding a few tables with rows, both registered; extra goes
// into both databases.
QString writeDataSetup(const QTemporaryDir& dir, const QByteArray& extra = QByteArray()) {
  const QByteArray source =
      "CREATE TABLE dbo.Orders (Id int NOT NULL PRIMARY KEY, Amount int NULL)\r\nGO\r\n"
      "INSERT INTO dbo.Orders VALUES (1, 10)\r\nINSERT INTO dbo.Orders VALUES (2, 20)\r\nGO\r\n"
      "CREATE TABLE dbo.Items (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)\r\nGO\r\n"
      "INSERT INTO dbo.Items VALUES (1, 'a')\r\nGO\r\n"
      "CREATE TABLE dbo.SrcOnly (Id int NOT NULL PRIMARY KEY)\r\nGO\r\n";
  const QByteArray target =
      "CREATE TABLE dbo.Orders (Id int NOT NULL PRIMARY KEY, Amount int NULL)\r\nGO\r\n"
      "INSERT INTO dbo.Orders VALUES (2, 25)\r\nINSERT INTO dbo.Orders VALUES (1, 10)\r\nGO\r\n"
      "CREATE TABLE dbo.Items (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)\r\nGO\r\n"
      "INSERT INTO dbo.Items VALUES (1, 'a  ')\r\nGO\r\n";
  writeBytes(dir.filePath(QStringLiteral("data_source.sql")), source + extra);
  writeBytes(dir.filePath(QStringLiteral("data_target.sql")), target + extra);
  const QString path = dir.filePath(QStringLiteral("data.json"));
  writeBytes(path, R"({"servers": [
      {"name": "SRC", "version": "9.00.3042.00",
       "databases": [{"name": "Sales", "scripts": ["data_source.sql"]}], "register": {"database": "Sales"}},
      {"name": "TGT", "version": "9.00.3042.00",
       "databases": [{"name": "Sales_QA", "scripts": ["data_target.sql"]}], "register": {"database": "Sales_QA"}}]})");
  return path;
}

QByteArray savedData(const QByteArray& name, int id, int subType, const QByteArray& table, int selected,
                     const QByteArray& exportPath = QByteArray(), int exportType = 0) {
  return "[" + name + "]\r\nName=" + name + "\r\nCompType=0\r\nCompSubType=" + QByteArray::number(subType) +
         "\r\nCompSubSubType=0\r\nEncObjTypes=\r\nCompMethod=1\r\nServerName1=SRC\r\nServerName2=TGT\r\n"
         "DbName1=Sales\r\nDbName2=Sales_QA\r\nTableName1=" + table + "\r\nTableName2=" + table +
         "\r\nExportFilePath=" + exportPath + "\r\nExportType=" + QByteArray::number(exportType) +
         "\r\nId=" + QByteArray::number(id) + "\r\nSelCompCountSource=" + QByteArray::number(selected) + "\r\nSelCompCountTarget=" +
         QByteArray::number(selected) + "\r\nPrint=False\r\nObjId1=0\r\nObjId2=0\r\n"
         "CSVWrapInQuot=False\r\nAutoClose=False\r\n\r\n";
}

QStringList dataDocument(int id, const char* name, const char* scope, const QStringList& summaryAndTables) {
  QStringList doc{"{",
                  "  \"schema_version\": 1,",
                  "  \"qvx_version\": \"6.0.206\",",
                  QStringLiteral("  \"comparison_id\": %1,").arg(id),
                  QStringLiteral("  \"comparison_name\": \"%1\",").arg(QLatin1String(name)),
                  "  \"started_utc\": \"T\",",
                  "  \"finished_utc\": \"T\",",
                  "  \"status\": \"success\",",
                  "  \"errors\": [],",
                  "  \"warnings\": [],",
                  "  \"results\": {",
                  "    \"comparison_type\": \"data\",",
                  QStringLiteral("    \"scope\": \"%1\",").arg(QLatin1String(scope)),
                  "    \"source\": { \"server\": \"SRC\", \"database\": \"Sales\" },",
                  "    \"target\": { \"server\": \"TGT\", \"database\": \"Sales_QA\" },",
                  "    \"options\": { \"case_sensitive\": true, \"ignored_columns_in_use\": false },"};
  doc << summaryAndTables << "  }" << "}" << "";
  return doc;
}

}  // namespace

TEST(QuorvexOnStandin, ReplaysSavedDataComparisonsIntoTheJsonDocument) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedData("Data all", 7, 60, "", 0) + savedData("Data picked", 8, 50, "", 1) +
                        savedData("Data one", 9, 40, "Orders", 0));
  writeBytes(TestHome() + QStringLiteral("/Documents/qvx_008_src.txt"), "Items\r\n");
  writeBytes(TestHome() + QStringLiteral("/Documents/qvx_008_tgt.txt"), "Items\r\n");
  const QString setup = writeDataSetup(dir);
  const QString orders = QStringLiteral(
      "      { \"source_table\": \"Orders\", \"target_table\": \"Orders\", \"rows_source\": 2, \"rows_target\": 2, "
      "\"rows_different\": 1, \"identical\": false, \"columns_ignored\": false }");
  const QString items = QStringLiteral(
      "      { \"source_table\": \"Items\", \"target_table\": \"Items\", \"rows_source\": 1, \"rows_target\": 1, "
      "\"rows_different\": 0, \"identical\": true, \"columns_ignored\": false }");
  struct Case {
    const char* id;
    QStringList document;
  };
  const Case cases[] = {
      {"7", dataDocument(7, "Data all", "all_objects",
                         {"    \"summary\": { \"tables_compared\": 2, \"tables_identical\": 1, \"tables_different\": 1, \"tables_failed\": 0, "
                          "\"total_rows_different\": 1, \"total_only_in_source\": 1, \"total_only_in_target\": 0, "
                          "\"is_identical\": false },",
                          "    \"data_tables\": [", items + ",", orders, "    ],", "    \"only_in_source\": [\"SrcOnly\"],",
                          "    \"only_in_target\": []"})},
      {"8", dataDocument(8, "Data picked", "selective",
                         {"    \"summary\": { \"tables_compared\": 1, \"tables_identical\": 1, \"tables_different\": 0, \"tables_failed\": 0, "
                          "\"total_rows_different\": 0, \"is_identical\": true },",
                          "    \"data_tables\": [", items, "    ]"})},
      {"9", dataDocument(9, "Data one", "single_object",
                         {"    \"summary\": { \"tables_compared\": 1, \"tables_identical\": 0, \"tables_different\": 1, \"tables_failed\": 0, "
                          "\"total_rows_different\": 1, \"is_identical\": false },",
                          "    \"data_tables\": [", orders, "    ]"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const QString json = dir.filePath(QStringLiteral("r%1.json").arg(QLatin1String(c.id)));
    const ProgramRun r = runProgram(setup, {QStringLiteral("/RunSavedComp:") + QLatin1String(c.id),
                                            QStringLiteral("/JsonOut:") + json});
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    EXPECT_EQ(maskedDocument(json).toStdString(), c.document.join(QStringLiteral("\r\n")).toStdString());
  }
}

// Data replays tell the truth: a table without a key still gets its result
// (Record by Record, with a warning), the saved export is written with a JSON
// path too, and a selection that names no table is never identical.
TEST(QuorvexOnStandin, DataReplaysGiveEveryTableAResultAndNeverCallNothingIdentical) {
  ResetTestHome();
  QTemporaryDir dir;
  const QByteArray exported = dir.filePath(QStringLiteral("data_report.txt")).toUtf8();
  writeSavedComparisons(savedData("Data all", 7, 60, "", 0, exported) + savedData("Nothing picked", 8, 50, "", 1));
  writeBytes(TestHome() + QStringLiteral("/Documents/qvx_008_src.txt"), "Gone\r\n");
  writeBytes(TestHome() + QStringLiteral("/Documents/qvx_008_tgt.txt"), "Gone\r\n");
  const QString setup = writeDataSetup(dir, "CREATE TABLE dbo.Heap (Id int NULL, Name nvarchar(10) NULL)\r\nGO\r\n"
                                            "INSERT INTO dbo.Heap VALUES (1, 'a')\r\nGO\r\n");
  struct Case {
    const char* id;
    QStringList parts;  // of the document
    bool exported;
  };
  const Case cases[] = {
      {"7",
       {"\"code\": \"COMPARED_RECORD_BY_RECORD\"", "\"tables_compared\": 3, \"tables_identical\": 2",
        "{ \"source_table\": \"Heap\", \"target_table\": \"Heap\", \"rows_source\": 1, \"rows_target\": 1, "
        "\"rows_different\": 0, \"identical\": true, \"columns_ignored\": false, \"notes\": [\"Compared Record by "
        "Record: the table has no primary key and no key columns are stored for it.\"] }"},
       true},
      {"8", {"\"code\": \"NOTHING_COMPARED\"", "\"tables_compared\": 0", "\"is_identical\": false"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QFile::remove(QString::fromUtf8(exported));
    const QString json = dir.filePath(QStringLiteral("r%1.json").arg(QLatin1String(c.id)));
    const ProgramRun r = runProgram(setup, {QStringLiteral("/RunSavedComp:") + QLatin1String(c.id),
                                            QStringLiteral("/JsonOut:") + json});
    EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();  // warnings only
    const QString document = maskedDocument(json);
    for (const QString& part : c.parts) EXPECT_TRUE(document.contains(part)) << document.toStdString();
    EXPECT_FALSE(document.contains("\"is_identical\": true")) << document.toStdString();
    if (c.exported) EXPECT_TRUE(readBytes(QString::fromUtf8(exported)).contains("Orders"));
  }
}

// The saved export is written in every mode: headless without a JSON path
// (the compare-all dialog closing must not end the run before the report
// window writes it) and with one (no report window opens at all).
TEST(QuorvexOnStandin, ReplayWritesItsSavedExportInEveryMode) {
  ResetTestHome();
  QTemporaryDir dir;
  const QByteArray exported = dir.filePath(QStringLiteral("report.txt")).toUtf8();
  writeSavedComparisons(savedProcedures("All objects", 7, 10, 0, exported) +
                        savedProcedures("All procedures", 4, 20, 20, exported) +
                        savedProcedures("One procedure", 5, 35, 0, exported));
  const QString setup = writeCompareSetup(dir);
  for (const char* id : {"7", "4", "5"}) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::string(id) + (json ? " with /JsonOut" : " without /JsonOut"));
      QFile::remove(QString::fromUtf8(exported));
      QStringList args{QStringLiteral("/RunSavedComp:") + QLatin1String(id)};
      if (json) args << QStringLiteral("/JsonOut:") + dir.filePath(QStringLiteral("r.json"));
      const ProgramRun r = runProgram(setup, args);
      EXPECT_EQ(r.exitCode, json ? 0 : 1) << r.stderrText.toStdString();  // 1: the missing path's warning
      EXPECT_TRUE(readBytes(QString::fromUtf8(exported)).contains("p_changed"));
    }
  }
}

// A single-table data replay writes its saved HTML or CSV export with and
// without /JsonOut; an export that cannot be written makes the run an error.
TEST(QuorvexOnStandin, DataReplayWritesItsSavedExportInEveryMode) {
  ResetTestHome();
  QTemporaryDir dir;
  const QByteArray html = dir.filePath(QStringLiteral("orders.htm")).toUtf8();
  const QByteArray csv = dir.filePath(QStringLiteral("orders.csv")).toUtf8();
  const QByteArray nowhere = dir.filePath(QStringLiteral("missing/orders.csv")).toUtf8();
  writeSavedComparisons(savedData("Html", 9, 40, "Orders", 0, html, 1) + savedData("Csv", 10, 40, "Orders", 0, csv, 2) +
                        savedData("Nowhere", 11, 40, "Orders", 0, nowhere, 2));
  const QString setup = writeDataSetup(dir);
  struct Case {
    const char* id;
    QByteArray file;
    const char* content;  // of the written file; nullptr: none can be written
  };
  const Case cases[] = {{"9", html, "&nbsp 25 &nbsp"}, {"10", csv, "25"}, {"11", nowhere, nullptr}};
  for (const Case& c : cases) {
    for (bool json : {false, true}) {
      SCOPED_TRACE(std::string(c.id) + (json ? " with /JsonOut" : " without /JsonOut"));
      QFile::remove(QString::fromUtf8(c.file));
      const QString document = dir.filePath(QStringLiteral("r.json"));
      QFile::remove(document);
      QStringList args{QStringLiteral("/RunSavedComp:") + QLatin1String(c.id)};
      if (json) args << QStringLiteral("/JsonOut:") + document;
      const ProgramRun r = runProgram(setup, args);
      if (!c.content) {
        EXPECT_EQ(r.exitCode, 5) << r.stderrText.toStdString();
        EXPECT_FALSE(QFile::exists(QString::fromUtf8(c.file)));
        if (json) {
          EXPECT_TRUE(maskedDocument(document).contains("\"status\": \"error\""));
        }
        continue;
      }
      EXPECT_EQ(r.exitCode, json ? 0 : 1) << r.stderrText.toStdString();  // 1: the missing path's warning
      EXPECT_TRUE(readBytes(QString::fromUtf8(c.file)).contains(c.content)) << readBytes(QString::fromUtf8(c.file)).constData();
    }
  }
}

// Under an address-space limit (as prlimit --as sets it) a replay that runs
// out of memory, wherever that happens, still ends with its document: status
// error, ENGINE_ERROR "out of memory", exit status 5. Swept across limits from
// those the program cannot even load under to those it completes within.
TEST(QuorvexOnStandin, AReplayThatRunsOutOfMemoryEndsWithItsDocument) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedData("Data one", 9, 40, "Orders", 0));
  const QString setup = writeDataSetup(dir);
  const QString json = dir.filePath(QStringLiteral("r.json"));
  // Font caches written by a run short of memory come out empty; as root they
  // would replace the machine's own and starve every other window of fonts.
  const QString fontsConf = dir.filePath(QStringLiteral("fonts.conf"));
  {
    QFile f(fontsConf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts</dir>"
                           "<cachedir>%1</cachedir></fontconfig>\n")
                .arg(dir.filePath(QStringLiteral("fc-cache")))
                .toUtf8());
  }
  const QString started = dir.filePath(QStringLiteral("started"));
  int outOfMemory = 0, completed = 0;
  for (rlim_t mb = 86; mb <= 150; mb += 3) {
    SCOPED_TRACE(std::to_string(mb) + " MB");
    QFile::remove(json);
    QFile::remove(started);
    const ProgramRun r = runProgram(setup, {QStringLiteral("/RunSavedComp:9"), QStringLiteral("/JsonOut:") + json},
                                    [mb] {
                                      const rlimit l{mb << 20, mb << 20};
                                      setrlimit(RLIMIT_AS, &l);
                                    },
                                    QString(),
                                    {{QStringLiteral("FONTCONFIG_FILE"), fontsConf},
                                     {QStringLiteral("QVX_STANDIN_STARTED"), started},
                                     // A thread's own malloc arena cannot be reserved under a tight limit, and
                                     // every allocation of that thread then becomes an mmap/munmap pair: runs
                                     // near the limit took seconds each, and whether they ran out depended on
                                     // which thread allocated. One arena keeps the sweep quick and even.
                                     {QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1")}});
    // 127: the loader could not map the libraries; no start file: a library's
    // own start-up ran out before the program's; 70: the stand-in could not
    // build its servers. None reached the program.
    if (r.exitCode == 127 || !QFile::exists(started) || r.exitCode == 70) continue;
    const QJsonObject doc = QJsonDocument::fromJson(readBytes(json)).object();
    ASSERT_FALSE(doc.isEmpty()) << "exit " << r.exitCode << ": " << r.stderrText.toStdString();
    if (r.exitCode == 0) {
      EXPECT_EQ(doc.value("status").toString(), QStringLiteral("success"));
      ++completed;
      continue;
    }
    EXPECT_EQ(r.exitCode, 5) << r.stderrText.toStdString();
    EXPECT_EQ(doc.value("status").toString(), QStringLiteral("error"));
    const QJsonArray errors = doc.value("errors").toArray();
    ASSERT_FALSE(errors.isEmpty());
    const QJsonObject last = errors.last().toObject();
    EXPECT_EQ(last.value("code").toString(), QStringLiteral("ENGINE_ERROR"));
    EXPECT_TRUE(last.value("message").toString().contains(QStringLiteral("out of memory")))
        << last.value("message").toString().toStdString();
    ++outOfMemory;
  }
  EXPECT_GT(outOfMemory, 0);
  EXPECT_GT(completed, 0);
}

namespace {

struct ServerCounts {
  int logins = 0;
  QStringList log;
};

// What the run's servers saw, by server name.
QMap<QString, ServerCounts> readCounts(const QString& path) {
  QMap<QString, ServerCounts> out;
  for (const QJsonValue& v : QJsonDocument::fromJson(readBytes(path)).object().value("servers").toArray()) {
    ServerCounts c;
    c.logins = v.toObject().value("logins").toInt();
    for (const QJsonValue& sql : v.toObject().value("log").toArray()) c.log << sql.toString();
    out.insert(v.toObject().value("name").toString(), c);
  }
  return out;
}

}  // namespace

// A replay does no work nobody sees: each side logs in once, to the saved
// database (that it is there and online needs no database list), reads the
// version there when none is stored, and the pool hands that connection on to
// the table list and the comparison. No statement runs twice; a data replay
// reads per side only its version (once), the table list, the table's
// schema, its row count, its columns and its rows.
TEST(QuorvexOnStandin, ReplaysLogInAtMostThreeTimes) {
  ResetTestHome();
  QTemporaryDir dir;
  writeSavedComparisons(savedData("Data one", 9, 40, "Orders", 0) + savedData("Data all", 6, 60, "", 0) +
                        savedProcedures("All procedures", 4, 20, 20) +
                        savedProcedures("One procedure", 5, 35, 0) + savedProcedures("All objects", 7, 10, 10));
  const QString data = writeDataSetup(dir), structure = writeCompareSetup(dir);
  // A namesake in another schema is named on the side's one connection too,
  // and the saved "Orders" is still the dbo table the list now calls dbo.Orders.
  QTemporaryDir namesakeDir;
  const QString namesake = writeDataSetup(namesakeDir, "CREATE SCHEMA sales\r\nGO\r\n"
                                                       "CREATE TABLE sales.Orders (Code int NOT NULL PRIMARY KEY)\r\nGO\r\n");
  const struct {
    const char* id;
    int maxStatementsPerSide;
    const QString& setup;
    bool eachStatementOnce = true;
  } cases[] = {{"9", 6, data},     {"4", 3, structure},    {"5", 2, structure},
               {"7", 3, structure}, {"9", 6, namesake},
               // The hidden window's table list and the run's own: read twice, but on one login.
               {"6", 11, namesake, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup.toStdString() + " " + c.id);
    const QString json = dir.filePath(QStringLiteral("r%1.json").arg(QLatin1String(c.id)));
    const QString counts = dir.filePath(QStringLiteral("c%1.json").arg(QLatin1String(c.id)));
    const ProgramRun r = runProgram(c.setup,
                                    {QStringLiteral("/RunSavedComp:") + QLatin1String(c.id),
                                     QStringLiteral("/JsonOut:") + json},
                                    nullptr, counts);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    EXPECT_TRUE(maskedDocument(json).contains(QStringLiteral("\"results\": {"))) << maskedDocument(json).toStdString();
    if (c.id[0] == '9')
      EXPECT_TRUE(maskedDocument(json).contains(QStringLiteral("\"rows_source\": 2, \"rows_target\": 2, \"rows_different\": 1")))
          << maskedDocument(json).toStdString();
    const QMap<QString, ServerCounts> seen = readCounts(counts);
    ASSERT_EQ(seen.keys(), QStringList({"SRC", "TGT"}));
    int logins = 0;
    for (auto it = seen.begin(); it != seen.end(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      logins += it->logins;
      const QString log = it->log.join(QStringLiteral("\n"));
      EXPECT_LE(it->log.size(), c.maxStatementsPerSide) << log.toStdString();
      if (c.eachStatementOnce)
        EXPECT_EQ(QSet<QString>(it->log.begin(), it->log.end()).size(), it->log.size()) << log.toStdString();
    }
    EXPECT_LE(logins, 3);
  }
}

// An all-types replay where the catalog holds a NULL (a procedure without a
// refdate) and one type's list cannot be read on the target: the NULL is no
// error, the failed list is an error entry naming its type, the other types
// keep their results and the saved export is written.
TEST(QuorvexOnStandin, AFailedTypeListIsAnErrorOfThatTypeAndTheOthersKeepTheirResults) {
  ResetTestHome();
  QTemporaryDir dir;
  const QByteArray exported = dir.filePath(QStringLiteral("all_types.txt")).toUtf8();
  QByteArray saved = savedProcedures("All types", 7, 10, 10, exported);
  saved.replace("EncObjTypes=0,1,0,0,0,0,0,0", "EncObjTypes=1,1,1,1,1,0,0,0");
  writeSavedComparisons(saved);
  writeBytes(dir.filePath(QStringLiteral("null_refdate.sql")),
             "UPDATE sysobjects SET refdate = NULL WHERE name = 'p_same'\r\n");
  const QString setup = dir.filePath(QStringLiteral("types.json"));
  writeBytes(setup, QStringLiteral(R"({"servers": [
      {"name": "SRC", "version": "9.00.3042.00",
       "databases": [{"name": "Sales", "scripts": ["%1/compare_all_source.sql", "null_refdate.sql"]}],
       "register": {"database": "Sales"}},
      {"name": "TGT", "version": "9.00.3042.00",
       "databases": [{"name": "Sales_QA", "scripts": ["%1/compare_all_target.sql", "null_refdate.sql"]}],
       "register": {"database": "Sales_QA"},
       "failures": [{"pattern": "IsView", "number": 229, "state": "42000", "times": -1,
                     "message": "The SELECT permission was denied on the object 'sysobjects'."}]}]})")
                        .arg(QStringLiteral(QVX_STANDIN_FIXTURES))
                        .toUtf8());
  const QString json = dir.filePath(QStringLiteral("r.json"));
  const ProgramRun r = runProgram(setup, {QStringLiteral("/RunSavedComp:7"), QStringLiteral("/JsonOut:") + json});
  const QString text = maskedDocument(json);
  EXPECT_EQ(r.exitCode, 5) << r.stderrText.toStdString() << text.toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(text.toUtf8()).object();
  EXPECT_EQ(doc.value("status").toString(), "error") << text.toStdString();
  const QJsonArray errors = doc.value("errors").toArray();
  ASSERT_EQ(errors.size(), 1) << text.toStdString();
  EXPECT_EQ(errors[0].toObject().value("target").toString(), "views");
  EXPECT_EQ(errors[0].toObject().value("message").toString(),
            "The list of views could not be read in Target database: The SELECT permission was denied on the object "
            "'sysobjects'.");
  QMap<QString, QJsonObject> types;
  for (const QJsonValue& v : doc.value("results").toObject().value("object_types").toArray())
    types.insert(v.toObject().value("object_type").toString(), v.toObject());
  ASSERT_TRUE(types.contains("procedures")) << text.toStdString();
  auto names = [](const QJsonObject& type, const char* key) {
    QStringList out;
    for (const QJsonValue& v : type.value(QLatin1String(key)).toArray())
      out << (v.isObject() ? v.toObject().value("name").toString() : v.toString());
    return out;
  };
  EXPECT_EQ(names(types["procedures"], "identical"), QStringList{"p_same"});
  EXPECT_EQ(names(types["procedures"], "different"), QStringList{"p_changed"});
  EXPECT_TRUE(types.contains("tables") && types.contains("triggers")) << text.toStdString();
  EXPECT_FALSE(doc.value("results").toObject().value("summary").toObject().value("is_identical").toBool());
  const QByteArray report = readBytes(QString::fromUtf8(exported));
  EXPECT_TRUE(report.contains("p_changed") && report.contains("The list of views could not be read in Target database: "))
      << report.toStdString();
}

// A saved compare-all of tables and procedures on a busy source server, under
// a Timeout of 1 s: when the whole-catalog column read is slow, or every
// column read, the tables are marked failed with the time-out said as one
// (TIMEOUT, exit 7), listing none of them and counted in no total; the
// procedures are still compared. The one column read that timed out is the
// only one sent: the tables are not read again one by one, each waiting on
// the same busy server. A server that hears the cancel only once the
// statement is done costs no more than one that drops the link.
TEST(QuorvexOnStandin, ACatalogReadBeyondTheTimeoutEndsTheTypeWithTimeout) {
  struct Case {
    const char* slow;
    bool ignoresCancel;
    int exitCode;
    const char* error;  // "" for none
  } cases[] = {
      {"ORDER BY sob\\\\.id, sco\\\\.colorder", false, 7,
       "The server did not answer within 1 s while reading the list of columns; raise Tools \u203A Options \u203A "
       "Timeout"},
      {"sco\\\\.colorder", false, 7,
       "The server did not answer within 1 s while reading the list of columns; raise Tools \u203A Options \u203A "
       "Timeout"},
      {"sco\\\\.colorder", true, 7,
       "The server did not answer within 1 s while reading the list of columns; raise Tools \u203A Options \u203A "
       "Timeout"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slow) + (c.ignoresCancel ? " (cancel ignored)" : ""));
    ResetTestHome();
    QTemporaryDir dir;
    QByteArray saved = savedProcedures("Tables", 8, 10, 10);
    saved.replace("EncObjTypes=0,1,0,0,0,0,0,0", "EncObjTypes=1,1,0,0,0,0,0,0");
    writeSavedComparisons(saved);
    SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("Timeout"), 1);
    const QString setup = dir.filePath(QStringLiteral("busy.json"));
    writeBytes(setup, QStringLiteral(R"({"servers": [
        {"name": "SRC", "version": "9.00.3042.00",
         "databases": [{"name": "Sales", "scripts": ["%1/compare_all_source.sql"]}],
         "register": {"database": "Sales"},
         "slow": [{"pattern": "%2", "ms": 3000, "ignoresCancel": %3}]},
        {"name": "TGT", "version": "9.00.3042.00",
         "databases": [{"name": "Sales_QA", "scripts": ["%1/compare_all_target.sql"]}],
         "register": {"database": "Sales_QA"}}]})")
                          .arg(QStringLiteral(QVX_STANDIN_FIXTURES), QString::fromLatin1(c.slow),
                               c.ignoresCancel ? QStringLiteral("true") : QStringLiteral("false"))
                          .toUtf8());
    const QString json = dir.filePath(QStringLiteral("r.json"));
    const QString counts = dir.filePath(QStringLiteral("c.json"));
    const ProgramRun r =
        runProgram(setup, {QStringLiteral("/RunSavedComp:8"), QStringLiteral("/JsonOut:") + json}, nullptr, counts);
    const QString text = maskedDocument(json);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.stderrText.toStdString() << text.toStdString();
    const QStringList log = readCounts(counts)["SRC"].log;
    const QRegularExpression slow(QString::fromLatin1(c.slow).replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
    EXPECT_EQ(log.filter(slow).size(), 1) << log.join(u'\n').toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonArray errors = doc.value("errors").toArray();
    const QJsonArray types = doc.value("results").toObject().value("object_types").toArray();
    ASSERT_EQ(types.size(), 2) << text.toStdString();
    const QJsonObject tables = types[0].toObject(), procedures = types[1].toObject();
    EXPECT_EQ(procedures.value("object_type").toString(), "procedures");
    EXPECT_FALSE(procedures.contains("status")) << text.toStdString();
    EXPECT_FALSE(procedures.value("different").toArray().isEmpty()) << "the procedures were compared";
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1) << text.toStdString();
      EXPECT_EQ(errors[0].toObject().value("code").toString(), "TIMEOUT");
      EXPECT_EQ(errors[0].toObject().value("message").toString(), QString::fromUtf8(c.error));
      EXPECT_EQ(errors[0].toObject().value("target").toString(), "tables");
      EXPECT_EQ(tables.value("status").toString(), "failed") << text.toStdString();
      for (const char* list : {"different", "only_in_source", "only_in_target", "identical"})
        EXPECT_TRUE(tables.value(QLatin1String(list)).toArray().isEmpty()) << list << text.toStdString();
      const QJsonObject summary = doc.value("results").toObject().value("summary").toObject();
      EXPECT_FALSE(summary.value("is_identical").toBool(true));
      // The procedures' own: one differs, one on each side only.
      EXPECT_EQ(summary.value("total_different").toInt(), procedures.value("different").toArray().size());
      EXPECT_EQ(summary.value("total_only_in_source").toInt(), procedures.value("only_in_source").toArray().size());
    } else {
      EXPECT_TRUE(errors.isEmpty()) << text.toStdString();
      EXPECT_FALSE(tables.contains("status")) << text.toStdString();
      EXPECT_FALSE(tables.value("different").toArray().isEmpty()) << text.toStdString();
    }
  }
}

// A data compare-all under a Timeout of 1 s where one table's statements keep
// the server busy past it (its count, its own column read, or only its rows;
// the server dropping the link at the cancel, or hearing the cancel only once
// it is done): that table is failed with a TIMEOUT naming it, the tables
// before it keep their results, the run ends with 7. Nothing more is sent for
// the slow table once it timed out. After a count or rows that timed out, the
// tables after it are read on a fresh connection; after a catalog read (its
// columns) that timed out, they are not read, each failed with that reason.
TEST(QuorvexOnStandin, ADataCompareAllGoesOnPastATableWhoseReadTimesOut) {
  const QByteArray tables = "CREATE TABLE dbo.Slow (Id int NOT NULL PRIMARY KEY, Name nvarchar(10) NULL)\r\nGO\r\n"
                            "INSERT INTO dbo.Slow VALUES (1, 'a')\r\nGO\r\n"
                            "CREATE TABLE dbo.Tail (Id int NOT NULL PRIMARY KEY)\r\nGO\r\n"
                            "INSERT INTO dbo.Tail VALUES (1)\r\nGO\r\n";
  // The slow table's own column read names it by its id: read off a run first.
  QString columnsOfSlow;
  {
    ResetTestHome();
    QTemporaryDir dir;
    writeSavedComparisons(savedData("Data all", 7, 60, "", 0));
    const QString setup = writeDataSetup(dir, tables);
    const QString counts = dir.filePath(QStringLiteral("c.json"));
    runProgram(setup, {QStringLiteral("/RunSavedComp:7"), QStringLiteral("/JsonOut:") + dir.filePath(QStringLiteral("r.json"))},
               nullptr, counts);
    const QStringList log = readCounts(counts)["SRC"].log;
    qsizetype i = 0;
    while (i < log.size() && !log[i].contains(QStringLiteral("COUNT_BIG(*) AS RecsCount FROM [dbo].[Slow]"))) ++i;
    while (i < log.size() && !log[i].contains(QStringLiteral("sco.colorder"))) ++i;
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("sob\\.id = (\\d+) ORDER BY sco\\.colorder")).match(log.value(i));
    ASSERT_TRUE(id.hasMatch()) << log.join(u'\n').toStdString();
    columnsOfSlow = QStringLiteral("sob\\\\.id = ") + id.captured(1) + QStringLiteral(" ORDER BY");
  }
  struct Case {
    QString slow;  // a pattern of the statements the server is slow with, as the setup file writes it
    bool ignoresCancel;
    const char* reading;  // what the time-out names
    bool catalog = false;  // a catalog read: the tables after it are not read
  } cases[] = {
      {QStringLiteral("FROM \\\\[dbo\\\\]\\\\.\\\\[Slow\\\\]"), false, "counting the rows of [dbo].[Slow]"},
      {QStringLiteral("FROM \\\\[dbo\\\\]\\\\.\\\\[Slow\\\\]"), true, "counting the rows of [dbo].[Slow]"},
      {columnsOfSlow, false, "reading the list of columns", true},
      {columnsOfSlow, true, "reading the list of columns", true},
      {QStringLiteral("SELECT \\\\[Id\\\\].* FROM \\\\[dbo\\\\]\\\\.\\\\[Slow\\\\]"), false,
       "reading the rows of the source table"},
      {QStringLiteral("SELECT \\\\[Id\\\\].* FROM \\\\[dbo\\\\]\\\\.\\\\[Slow\\\\]"), true,
       "reading the rows of the source table"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slow.toStdString() + (c.ignoresCancel ? " (cancel ignored)" : ""));
    ResetTestHome();
    QTemporaryDir dir;
    writeSavedComparisons(savedData("Data all", 7, 60, "", 0));
    SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("Timeout"), 1);
    writeDataSetup(dir, tables);
    const QString setup = dir.filePath(QStringLiteral("busy.json"));
    writeBytes(setup, QStringLiteral(R"({"servers": [
        {"name": "SRC", "version": "9.00.3042.00",
         "databases": [{"name": "Sales", "scripts": ["data_source.sql"]}], "register": {"database": "Sales"},
         "slow": [{"pattern": "%1", "ms": 3000, "ignoresCancel": %2}]},
        {"name": "TGT", "version": "9.00.3042.00",
         "databases": [{"name": "Sales_QA", "scripts": ["data_target.sql"]}], "register": {"database": "Sales_QA"}}]})")
                          .arg(c.slow, c.ignoresCancel ? QStringLiteral("true") : QStringLiteral("false"))
                          .toUtf8());
    const QString json = dir.filePath(QStringLiteral("r.json"));
    const QString counts = dir.filePath(QStringLiteral("c.json"));
    const ProgramRun r =
        runProgram(setup, {QStringLiteral("/RunSavedComp:7"), QStringLiteral("/JsonOut:") + json}, nullptr, counts);
    const QString text = maskedDocument(json);
    EXPECT_EQ(r.exitCode, 7) << r.stderrText.toStdString() << text.toStdString();
    const QJsonObject doc = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonArray errors = doc.value("errors").toArray();
    ASSERT_EQ(errors.size(), c.catalog ? 2 : 1) << text.toStdString();
    const QString why = QStringLiteral("The server did not answer within 1 s while ") + QLatin1String(c.reading) +
                        QStringLiteral("; raise Tools \u203A Options \u203A Timeout");
    EXPECT_EQ(errors[0].toObject().value("code").toString(), "TIMEOUT");
    EXPECT_EQ(errors[0].toObject().value("target").toString(), "Slow");
    EXPECT_EQ(errors[0].toObject().value("message").toString(), QStringLiteral("Cannot compare the data of table Slow - ") + why)
        << text.toStdString();
    if (c.catalog) {
      EXPECT_EQ(errors[1].toObject().value("code").toString(), "TIMEOUT");
      EXPECT_EQ(errors[1].toObject().value("message").toString(),
                QStringLiteral("Cannot compare the data of table Tail - not read: the server stopped answering catalog "
                               "reads at table Slow - ") +
                    why)
          << text.toStdString();
    }
    const QJsonObject results = doc.value("results").toObject();
    QMap<QString, QJsonObject> tables;
    for (const QJsonValue& v : results.value("data_tables").toArray())
      tables.insert(v.toObject().value("source_table").toString(), v.toObject());
    EXPECT_EQ(tables.keys(), QStringList({"Items", "Orders", "Slow", "Tail"})) << text.toStdString();
    EXPECT_TRUE(tables["Items"].value("identical").toBool()) << text.toStdString();
    EXPECT_EQ(tables["Orders"].value("rows_different").toInt(), 1) << text.toStdString();
    EXPECT_EQ(tables["Slow"].value("status").toString(), "failed") << text.toStdString();
    EXPECT_EQ(tables["Tail"].value("status").toString(), c.catalog ? "failed" : "") << text.toStdString();
    EXPECT_EQ(tables["Tail"].value("identical").toBool(), !c.catalog) << text.toStdString();
    const QJsonObject summary = results.value("summary").toObject();
    EXPECT_EQ(summary.value("tables_failed").toInt(), c.catalog ? 2 : 1) << text.toStdString();
    EXPECT_FALSE(summary.value("is_identical").toBool(true));

    // One statement of the slow table timed out; none was sent for it after.
    const QMap<QString, ServerCounts> seen = readCounts(counts);
    const QRegularExpression slow(QString(c.slow).replace(QStringLiteral("\\\\"), QStringLiteral("\\")));
    const QStringList slowStatements = seen["SRC"].log.filter(slow);
    EXPECT_EQ(slowStatements.size(), 1) << seen["SRC"].log.join(u'\n').toStdString();
  }
}
