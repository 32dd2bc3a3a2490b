#include "AutomationTestSupport.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "core/ScreenPointer.h"

namespace {

class ResultCollector : public AutomationTest {};

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(JsonWriters, EscapeEveryCodeUnitClass) {
  struct Case { QString in; QString out; };
  const Case cases[] = {
      {QStringLiteral("plain / slash"), QStringLiteral("plain / slash")},
      {QStringLiteral("q\"b\\"), QStringLiteral("q\\\"b\\\\")},
      {QString(QChar(8)) + QChar(9) + QChar(10) + QChar(12) + QChar(13), QStringLiteral("\\b\\t\\n\\f\\r")},
      {QString(QChar(1)) + QChar(31) + QChar(127), QStringLiteral("\\u0001\\u001F\\u007F")},
      {QString::fromUtf8("\xC3\xA9"), QStringLiteral("\\u00E9")},
      {QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\\uD83D\\uDE00")},
      {QString(), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(JsonEscape(c.in), c.out);
}

TEST(JsonWriters, MembersAndIssueArrays) {
  EXPECT_EQ(JsonPairString("k\"", "v"), QStringLiteral("\"k\\\"\": \"v\""));
  EXPECT_EQ(JsonPairNumber("n", -42), QStringLiteral("\"n\": -42"));
  EXPECT_EQ(JsonPairBool("b", true), QStringLiteral("\"b\": true"));
  EXPECT_EQ(JsonPairBool("b", false), QStringLiteral("\"b\": false"));
  EXPECT_EQ(JsonIssueArray({}, 0), QStringLiteral("[]"));
  const QList<ResultIssue> two{{"A", "m1", ""}, {"B", "m2", "t"}};
  EXPECT_EQ(JsonIssueArray(two, 2),
            Crlf({"[", "    { \"code\": \"A\", \"message\": \"m1\", \"target\": \"\" },",
                  "    { \"code\": \"B\", \"message\": \"m2\", \"target\": \"t\" }", "  ]"}));
  EXPECT_EQ(JsonIssueArray(two, 1), Crlf({"[", "    { \"code\": \"A\", \"message\": \"m1\", \"target\": \"\" }", "  ]"}));
}

TEST(JsonWriters, TimestampIsUtcWithoutFraction) {
  const QDateTime t(QDate(2024, 1, 31), QTime(10, 5, 0, 999), QTimeZone(3600));
  EXPECT_EQ(UtcTimestampOf(t), QStringLiteral("2024-01-31T09:05:00Z"));
  EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$").match(UtcTimestamp()).hasMatch());
}

TEST_F(ResultCollector, StatusFollowsFirstErrorAndWarnings) {
  struct Step { bool error; const char* code; };
  struct Case { std::vector<Step> steps; qint32 status; const char* text; };
  const Case cases[] = {
      {{}, 0, "success"},
      {{{false, "UNKNOWN_ARG"}}, 1, "warning"},
      {{{false, "UNKNOWN_ARG"}, {true, "CONNECTION_FAILED"}}, 4, "error"},
      {{{true, "TIMEOUT"}, {false, "UNKNOWN_ARG"}}, 7, "error"},
      {{{true, "BAD_ARGS"}, {true, "ENGINE_ERROR"}}, 2, "error"},
      {{{true, "comp_not_found"}}, 3, "error"},
      {{{true, "COMPARISON_NOT_FOUND"}}, 3, "error"},
      {{{true, "invalid_arguments"}}, 2, "error"},
      {{{true, "OUTPUT_WRITE_FAILED"}, {true, "BAD_ARGS"}}, 6, "error"},
      {{{true, "SOMETHING"}}, 5, "error"},
  };
  for (const Case& c : cases) {
    InitResultCollector(0, QString());
    for (const Step& s : c.steps) {
      if (s.error) AddError(s.code, "m", "");
      else AddWarning(s.code, "m", "");
    }
    EXPECT_EQ(glngExitStatus, c.status) << c.text;
    EXPECT_EQ(ResultStatusText(), QString::fromLatin1(c.text));
  }
}

TEST_F(ResultCollector, EnvelopeLayoutWithNullAndGivenResults) {
  InitResultCollector(7, QString::fromUtf8("n\"\\\t\xC3\xA9\xF0\x9F\x98\x80/"));
  AddError("bad_args", "first", "");
  AddWarning("UNKNOWN_ARG", "w", "x");
  const QString expectedHead = Crlf({
      "{",
      "  \"schema_version\": 1,",
      "  \"qvx_version\": \"6.0.206\",",
      "  \"comparison_id\": 7,",
      "  \"comparison_name\": \"n\\\"\\\\\\t\\u00E9\\uD83D\\uDE00/\",",
      "  \"started_utc\": \"T\",",
      "  \"finished_utc\": \"T\",",
      "  \"status\": \"error\",",
      "  \"errors\": [",
      "    { \"code\": \"bad_args\", \"message\": \"first\", \"target\": \"\" }",
      "  ],",
      "  \"warnings\": [",
      "    { \"code\": \"UNKNOWN_ARG\", \"message\": \"w\", \"target\": \"x\" }",
      "  ],",
  });
  const QString nullDoc = BuildJsonEnvelope(QString());
  EXPECT_EQ(MaskTimes(nullDoc), expectedHead + Crlf({"", "  \"results\": null", "}"}));
  EXPECT_TRUE(ParsesAsJson(nullDoc));
  EXPECT_TRUE(OnlyDocumentCharacters(nullDoc));
  EXPECT_EQ(glngExitStatus, 2);

  const QString withResults = BuildJsonEnvelope(QStringLiteral("{\r\n    \"a\": 1\r\n  }"));
  EXPECT_EQ(MaskTimes(withResults), expectedHead + Crlf({"", "  \"results\": {", "    \"a\": 1", "  }", "}"}));
  EXPECT_TRUE(ParsesAsJson(withResults));
}

TEST_F(ResultCollector, ManyEntriesAreAllWritten) {
  for (int i = 0; i < 12; ++i) AddWarning("W", QString::number(i), "");
  const QJsonDocument doc = QJsonDocument::fromJson(BuildJsonEnvelope(QString()).toUtf8());
  EXPECT_EQ(doc["warnings"].toArray().size(), 12);
  EXPECT_EQ(doc["warnings"][11]["message"].toString(), QStringLiteral("11"));
}

TEST_F(ResultCollector, WriteJsonFileEndsWithCrLfAndFailureIsFinal) {
  QTemporaryDir dir;
  const QString path = dir.filePath("r.json");
  ASSERT_TRUE(WriteJsonFile(path, QString()));
  const QByteArray bytes = ReadAll(path);
  EXPECT_TRUE(bytes.endsWith("}\r\n"));
  EXPECT_EQ(MaskTimes(QString::fromLatin1(bytes)), MaskTimes(BuildJsonEnvelope(QString()) + "\r\n"));
  EXPECT_EQ(glngExitStatus, 0);

  AddError("BAD_ARGS", "x", "");
  for (const QString& bad : {QString(), dir.filePath("missing/r.json"), dir.path()}) {
    EXPECT_FALSE(WriteJsonFile(bad, QString())) << bad.toStdString();
    EXPECT_EQ(glngExitStatus, 6);
  }
  AddError("ENGINE_ERROR", "later", "");
  AddWarning("W", "later", "");
  EXPECT_EQ(glngExitStatus, 6);
  EXPECT_EQ(ResultErrors().size(), 2);  // a failed write records nothing
}

// The previous document stays whole when the disk is full or the process is
// killed while it writes: a reader finds the old document or the new one.
TEST_F(ResultCollector, WriteJsonFileReplacesTheDocumentWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("r.json");
  const QString results = "[" + QStringList(5000, QStringLiteral("1")).join(",") + "]";
  ASSERT_TRUE(WriteJsonFile(path, "[]"));
  const QByteArray before = ReadAll(path);
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(WriteJsonFile(path, results));
  }
  EXPECT_EQ(glngExitStatus, 6);
  EXPECT_EQ(ReadAll(path), before);

  for (int round = 0; round < 10; ++round) {
    KillWhileRunning([&] { WriteJsonFile(path, round % 2 ? results : QStringLiteral("[]")); }, 200 + 300 * round);
    QJsonParseError error;
    QJsonDocument::fromJson(ReadAll(path), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << round << ": " << error.errorString().toStdString();
  }
}

TEST_F(ResultCollector, ReportMessageShowsBoxOrEndsTheRun) {
  SetScreenPointer(vbHourglass);
  ReportMessage("Hello");
  EXPECT_EQ(GetScreenPointer(), vbDefault);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, QStringLiteral("Hello"));
  EXPECT_EQ(boxes[0].icon(), vbInformation);
  EXPECT_EQ(boxes[0].title, QStringLiteral("Quorvex"));
  EXPECT_EQ(ResultErrors().size(), 0);

  // A command-line run without a JSON path shows the box and counts the failure.
  glngCmdRunSavedProc = 2;
  ReportMessage("Object not found");
  glngCmdRunSavedProc = 0;
  EXPECT_EQ(boxes.size(), 2);
  ASSERT_EQ(ResultErrors().size(), 1);
  EXPECT_EQ(ResultErrors()[0].Message, QStringLiteral("Object not found"));
  EXPECT_EQ(glngExitStatus, 5);
  InitResultCollector(0, QString());

  QTemporaryDir dir;
  gstrJsonOut = dir.filePath("r.json");
  AddWarning("UNKNOWN_ARG", "w", "");
  SetScreenPointer(vbHourglass);
  try {
    ReportMessage("Cannot connect");
    FAIL() << "ReportMessage returned in JSON-output mode";
  } catch (const ProcessEnded& e) {
    EXPECT_EQ(e.status, 5);
  }
  EXPECT_EQ(boxes.size(), 2);
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(GetScreenPointer(), vbDefault);
  const QJsonDocument doc = QJsonDocument::fromJson(ReadAll(gstrJsonOut));
  EXPECT_TRUE(doc["results"].isNull());
  const QJsonArray errors = doc["errors"].toArray();
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors.last()["code"].toString(), QStringLiteral("ENGINE_ERROR"));
  EXPECT_EQ(errors.last()["message"].toString(), QStringLiteral("Cannot connect"));
}

TEST_F(ResultCollector, EngineErrorEndsTheRun) {
  const ErrorReportArgs args{5, "Access denied", "mdlMain", "ReadServersData", "llngServCount = 3", "20"};
  QTemporaryDir dir;
  for (const QString& json : {QString(), dir.filePath("r.json")}) {
    InitResultCollector(0, QString());
    gstrJsonOut = json;
    try {
      EndRunWithEngineError(args);
      FAIL();
    } catch (const ProcessEnded& e) {
      EXPECT_EQ(e.status, 5);
    }
    ASSERT_EQ(ResultErrors().size(), 1);
    EXPECT_EQ(ResultErrors()[0].Code, QStringLiteral("ENGINE_ERROR"));
    EXPECT_EQ(ResultErrors()[0].Message,
              QStringLiteral("Error 5: Access denied (in mdlMain.ReadServersData - Line: 20 - llngServCount = 3)"));
  }
  EXPECT_EQ(unloads, 2);
  EXPECT_TRUE(QJsonDocument::fromJson(ReadAll(dir.filePath("r.json")))["results"].isNull());
}

TEST_F(ResultCollector, InstalledHandlerEndsOnlyCommandLineRuns) {
  ErrorReportArgs reported;
  auto prevPresenter = SetErrorReportPresenter([&](const ErrorReportArgs& a) { reported = a; });
  auto prevHandler = SetLogErrorHandler(nullptr);
  InstallCommandLineErrorHandler();

  LogError(9, "Subscript out of range", "modX", "Proc", "", "30");  // interactive: the report dialog
  EXPECT_EQ(reported.plngErrNum, 9);
  EXPECT_TRUE(ResultErrors().isEmpty());

  glngCmdRunSavedProc = 2;
  try {
    LogError(9, "Subscript out of range", "modX", "Proc", "", "30");
    FAIL();
  } catch (const ProcessEnded& e) {
    EXPECT_EQ(e.status, 5);
  }
  EXPECT_EQ(ResultErrors().value(0).Message, QStringLiteral("Error 9: Subscript out of range (in modX.Proc - Line: 30)"));
  glngCmdRunSavedProc = 0;
  SetLogErrorHandler(prevHandler);
  SetErrorReportPresenter(prevPresenter);
}
