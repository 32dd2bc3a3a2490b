/*
 * Runs the compare-all driver through the DriverTest fixture against a source and a target
 * database and checks everything a run leaves behind. That covers the report text, the results
 * JSON in gstrResultsJson, encObjTypes, the progress dialog's record, message boxes and logged
 * errors. Each test first calls Servers() to prepare both sides, then sets globals or
 * CompareAllRunArgs, and only then calls Run with the indices of the object types to compare.
 * Reports pass through WithoutTime, so the elapsed time reads hh:mm:ss and whole reports can be
 * compared as constants. Besides full runs, the tests cover an empty selection, a selective run, a
 * cancel, a refused connection, an unreadable definition and empty databases.
 */
#include "DriverTestSupport.h"

#include "automation/modResultCollector.h"
#include "standin/StandinError.h"

#include <QFile>

namespace {

// The exact report for all seven types on the databases Servers() prepares, with CRLF line ends
// and tab-indented names. Tables count 5 in source (Changed, sales.Dup, SrcOnly, dbo.Dup, Same)
// and 4 in target (Changed, TgtOnly, dbo.Dup, Same). dbo.Dup keeps its schema because a namesake
// sales.Dup exists, while other dbo tables appear bare. One identical object uses the "One
// procedure [p_same]" form, and more than one uses "All N remaining". The triggers section is
// followed by one more blank line than the others.
const char* const kFullReport =
    "Comparison of databases\r\n"
    "\r\n"
    "Source database SRC.CmpSrc\r\n"
    "Target database TGT.CmpTgt\r\n"
    "\r\n"
    "\r\n"
    "Comparison of tables\r\n"
    "There are 5 tables in Source database.\r\n"
    "There are 4 tables in Target database.\r\n"
    "List of tables that differ:\r\n"
    "\tChanged\r\n"
    "\t(1 table)\r\n"
    "List of tables which exist in Source database but not in Target database:\r\n"
    "\tsales.Dup\r\n"
    "\tSrcOnly\r\n"
    "\t(2 tables)\r\n"
    "List of tables which exist in Target database but not in Source database:\r\n"
    "\tTgtOnly\r\n"
    "\t(1 table)\r\n"
    "All 2 remaining tables have identical structures:\r\n"
    "\tdbo.Dup\r\n"
    "\tSame\r\n"
    "\r\n"
    "Comparison of procedures\r\n"
    "There are 3 procedures in Source database.\r\n"
    "There are 3 procedures in Target database.\r\n"
    "List of procedures that differ:\r\n"
    "\tp_changed\r\n"
    "\t(1 procedure)\r\n"
    "List of procedures which exist in Source database but not in Target database:\r\n"
    "\tp_src_only\r\n"
    "\t(1 procedure)\r\n"
    "List of procedures which exist in Target database but not in Source database:\r\n"
    "\tp_tgt_only\r\n"
    "\t(1 procedure)\r\n"
    "One procedure [p_same] has identical structure in both databases.\r\n"
    "\r\n"
    "Comparison of functions\r\n"
    "There are no functions in Source database.\r\n"
    "There are no functions in Target database.\r\n"
    "\r\n"
    "Comparison of views\r\n"
    "There is 1 view in Source database.\r\n"
    "There is 1 view in Target database.\r\n"
    "All views in both databases are identical.\r\n"
    "\r\n"
    "Comparison of triggers\r\n"
    "There is 1 trigger in Source database.\r\n"
    "There are no triggers in Target database.\r\n"
    "List of triggers which exist in Source database but not in Target database:\r\n"
    "\ttr_same\r\n"
    "\t(1 trigger)\r\n"
    "\r\n"
    "\r\n"
    "Comparison of relationships\r\n"
    "There is 1 relationship in Source database.\r\n"
    "There is 1 relationship in Target database.\r\n"
    "All relationships in both databases are identical.\r\n"
    "\r\n"
    "Comparison of constraints\r\n"
    "There are 2 constraints in Source database.\r\n"
    "There are 2 constraints in Target database.\r\n"
    "All constraints in both databases are identical.\r\n"
    "\r\n"
    "Time Elapsed: hh:mm:ss";

TEST_F(DriverTest, ReportOfEveryTypeByteForByte) {
  Servers();
  gblnAnalyzeConstraints = true;
  // Indices 0 to 6 give tables, procedures, functions, views, triggers, relationships and
  // constraints, in the order the report shows them.
  ASSERT_TRUE(Run({0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(WithoutTime(gstrReportText), QString::fromLatin1(kFullReport));
  // Seven ticked types give seven 1s, followed by a 0 for the eighth slot that no index here
  // selects.
  EXPECT_EQ(encObjTypes, "1,1,1,1,1,1,1,0");
  EXPECT_TRUE(dialog.unloaded);
  EXPECT_TRUE(dialog.progressShown);
  // captions is indexed like the type indices, so slot 0 is tables and slot 6 is constraints, each
  // ending in "Finished".
  EXPECT_EQ(dialog.captions.value(0), "Comparing tables... Finished");
  EXPECT_EQ(dialog.captions.value(6), "Comparing constraints... Finished");
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_TRUE(boxes.isEmpty());
  // The stored JSON must equal what BuildResultsJson produces from the results collected during
  // this same run.
  EXPECT_EQ(gstrResultsJson, BuildResultsJson());
}

// With only procedures run, the summary totals are that one type's counts: 1 different, 1 only in
// source and 1 only in target, so is_identical is false.
TEST_F(DriverTest, ResultsModelOfOneType) {
  Servers();
  ASSERT_TRUE(Run({1}));
  const QString expected = QStringLiteral(
      "{\n"
      "    \"comparison_type\": \"schema\",\n"
      "    \"scope\": \"all_objects\",\n"
      "    \"source\": { \"server\": \"SRC\", \"database\": \"CmpSrc\" },\n"
      "    \"target\": { \"server\": \"TGT\", \"database\": \"CmpTgt\" },\n"
      "    \"options\": { \"case_sensitive\": false, \"ignore_comments\": false, \"ignore_whitespace\": false, "
      "\"ignored_columns_in_use\": false },\n"
      "    \"summary\": { \"total_different\": 1, \"total_only_in_source\": 1, \"total_only_in_target\": 1, "
      "\"is_identical\": false },\n"
      "    \"object_types\": [\n"
      "      {\n"
      "        \"object_type\": \"procedures\",\n"
      "        \"source_count\": 3,\n"
      "        \"target_count\": 3,\n"
      "        \"different\": [\n"
      "          { \"name\": \"p_changed\", \"columns_ignored\": false }\n"
      "        ],\n"
      "        \"only_in_source\": [\"p_src_only\"],\n"
      "        \"only_in_target\": [\"p_tgt_only\"],\n"
      "        \"identical\": [\"p_same\"],\n"
      "        \"identical_count\": 1,\n"
      "        \"identical_truncated\": false\n"
      "      }\n"
      "    ]\n"
      "  }");
  // The expectation is written with LF for readability and converted to CRLF, because that is the
  // form the driver stores.
  EXPECT_EQ(gstrResultsJson, QString(expected).replace(u'\n', QStringLiteral("\r\n")));
  // Lists, schemas and every procedure text on one connection per side.
  EXPECT_EQ(src->connectionsOpened(), 1);
  // Each side opens one connection for the whole type, not one per procedure text.
  EXPECT_EQ(tgt->connectionsOpened(), 1);
}

// A table outside dbo on one side only is named with its schema, as one on
// both sides and namesakes are.
TEST_F(DriverTest, TablesOutsideDboAreReportedWithTheirSchema) {
  // Two null strings give empty databases, so the scripts below are the only objects on each side.
  Servers(QString(), QString());
  const QString hr = QStringLiteral("CREATE SCHEMA hr\nGO\nCREATE TABLE hr.Both (Id int NOT NULL)\nGO\n");
  src->runScript(QStringLiteral("CmpSrc"), hr + QStringLiteral("CREATE TABLE hr.Staff (Id int NOT NULL)\nGO\n"));
  // Staff exists in hr on the source and in dbo on the target, so the two are distinct tables and
  // each is listed as present on one side only.
  tgt->runScript(QStringLiteral("CmpTgt"), hr + QStringLiteral("CREATE TABLE dbo.Staff (Id int NOT NULL)\nGO\n"));
  ASSERT_TRUE(Run({0}));
  for (const char* part :
       {"List of tables which exist in Source database but not in Target database:\r\n\thr.Staff\r\n",
        "List of tables which exist in Target database but not in Source database:\r\n\tStaff\r\n",
        "One table [hr.Both] has identical structure in both databases."})
    EXPECT_TRUE(gstrReportText.contains(QString::fromLatin1(part))) << part << "\n" << gstrReportText.toStdString();
}

// With no type ticked and a source schema filter set, the report holds only the header, the filter
// line and the time. object_types is an empty array.
TEST_F(DriverTest, NothingTickedGivesHeaderAndTime) {
  Servers();
  gblnSchemaFilterSource = true;
  gstrSchemaFilterSource = QStringLiteral("dbo");
  ASSERT_TRUE(Run({}));
  EXPECT_EQ(WithoutTime(gstrReportText),
            "Comparison of databases\r\n\r\nSource database SRC.CmpSrc\r\nTarget database TGT.CmpTgt\r\n"
            "Source - applied filtering by Schema: dbo\r\n\r\n\r\nTime Elapsed: hh:mm:ss");
  EXPECT_TRUE(gstrResultsJson.contains("\"object_types\": [")) << gstrResultsJson.toStdString();
  EXPECT_FALSE(gstrResultsJson.contains("\"object_type\":")) << gstrResultsJson.toStdString();
  // The filter global is reset here so it does not carry into later tests.
  gblnSchemaFilterSource = false;
}

TEST_F(DriverTest, SelectiveWithDetailsAndCaseSensitivity) {
  Servers();
  gblnCaseSensitive = true;
  CompareAllRunArgs args;
  // Source selects one procedure and target selects two, which shows both forms of the selection
  // line. One name stays inline in parentheses; two names go on their own line, indented four
  // spaces.
  args.selective = true;
  args.selCountSource = 1;
  args.selCountTarget = 2;
  args.selSource = QStringList{QStringLiteral("p_changed")};
  args.selTarget = QStringList{QStringLiteral("p_changed"), QStringLiteral("p_same")};
  args.details = true;
  ASSERT_TRUE(Run({1}, args));
  const QString report = WithoutTime(gstrReportText);
  const QString head =
      "\r\n\r\nSelective comparison of procedures\r\n"
      "\r\n1 object selected in Source database (p_changed)"
      "\r\n2 objects selected in Target database\r\n    (p_changed, p_same)\r\n\r\n"
      "List of procedures that differ:\r\n\tp_changed\r\n\t(1 procedure)\r\n"
      "One procedure [p_same] has identical structure in both databases.\r\n"
      "===========================================\r\n\r\n"
      "Detailed list of differences between compared procedures\r\n\r\n1. p_changed\r\n\r\n";
  EXPECT_TRUE(report.contains(head)) << report.toStdString();
  // The case-sensitivity note is the last line before the time, because gblnCaseSensitive was set
  // for this run.
  EXPECT_TRUE(report.endsWith("\r\nPlease note that option 'Case Sensitivity' is set ON.\r\n\r\nTime Elapsed: hh:mm:ss"))
      << report.toStdString();
  EXPECT_TRUE(gstrResultsJson.contains("\"scope\": \"selective\""));
}

TEST_F(DriverTest, CancelDuringTargetWalkLeavesReportAndResults) {
  Servers();
  // The source walk shows its objects, then clears the caption; Cancel comes
  // once the target walk shows its first object.
  bool shown = false;
  bool sourceWalkOver = false;
  // Polled by the driver; the flags record its progress. A non-empty caption sets shown, a later
  // empty caption marks the source walk over, and the next non-empty caption after that requests
  // the cancel.
  dialog.cancelRequested = [&] {
    if (!dialog.currentObject.isEmpty()) {
      if (sourceWalkOver) return true;
      shown = true;
    } else if (shown) {
      sourceWalkOver = true;
    }
    return false;
  };
  // A cancelled run returns false. It keeps the report text at "(before)" and writes no JSON or
  // type list, yet the dialog is still unloaded.
  EXPECT_FALSE(Run({1, 3}));
  EXPECT_TRUE(sourceWalkOver);
  EXPECT_EQ(gstrReportText, "(before)");
  EXPECT_TRUE(gstrResultsJson.isEmpty());
  EXPECT_TRUE(encObjTypes.isEmpty());
  EXPECT_TRUE(dialog.unloaded);
  EXPECT_TRUE(dialog.captions.value(1).isEmpty());  // views never began
}

TEST_F(DriverTest, FailedTargetConnectionAborts) {
  Servers();
  // The target's login is made to fail, so the run stops before any comparison.
  tgt->injectConnectFailure(StandinError::loginFailed(QStringLiteral("app")));
  EXPECT_FALSE(Run({1}));
  ASSERT_FALSE(boxes.isEmpty());
  EXPECT_EQ(boxes.last().prompt, "Cannot connect to Target database - aborting.");
  EXPECT_EQ(boxes.last().icon(), vbInformation);
  EXPECT_EQ(gstrReportText, "(before)");
  EXPECT_TRUE(gstrResultsJson.isEmpty());
  EXPECT_TRUE(dialog.unloaded);
  // The failure is reported in an information box before the progress display is ever shown.
  EXPECT_FALSE(dialog.progressShown);
}

// Thrown by the exit hook, so the process-exit call unwinds into the test with its status instead
// of ending the test binary.
struct ProcessEnded {
  int status;
};

TEST_F(DriverTest, FailedTargetConnectionInJsonModeEndsWithEngineError) {
  Servers();
  const QString out = TestHome() + QStringLiteral("/result.json");
  gstrJsonOut = out;
  // Result collection is started before the run, so the failure can be written to the file named
  // by gstrJsonOut.
  InitResultCollector(0, QString());
  const ProcessExitHook prev = SetProcessExitHook([](int status) { throw ProcessEnded{status}; });
  tgt->injectConnectFailure(StandinError::loginFailed(QStringLiteral("app")));
  int status = -1;
  try {
    Run({1});
  } catch (const ProcessEnded& e) {
    status = e.status;
  }
  SetProcessExitHook(prev);
  // A failed target connection in JSON mode ends with status 5, and the file records an
  // ENGINE_ERROR entry carrying the same message the box shows.
  EXPECT_EQ(status, 5);
  const QString json = QString::fromUtf8(readBytes(out));
  EXPECT_TRUE(json.contains("\"ENGINE_ERROR\"")) << json.toStdString();
  EXPECT_TRUE(json.contains("Cannot connect to Target database - aborting.")) << json.toStdString();
}

TEST_F(DriverTest, UnreadableDefinitionIsNeverMissingOnOneSide) {
  // Read alone, and from the whole catalog whose read fails, so that the
  // object is read alone after all.
  for (bool inBulk : {false, true}) {
    Servers();
    // The target's object id of p_changed is needed to build the pattern that matches only the
    // statement reading that one procedure.
    const qint32 id =
        tgt->connect(QStringLiteral("CmpTgt"))->execute(QStringLiteral("SELECT OBJECT_ID('dbo.p_changed') AS id"))
            .sets.value(0).rows.value(0).value(0).toInt();
    ASSERT_GT(id, 0);
    // Refused, not timed out: a time-out would end the type's walk.
    const StandinError denied(229, QStringLiteral("42000"), QStringLiteral("The SELECT permission was denied."), 14);
    // The pattern is a regular expression, so the dot is escaped. The refusal uses permission
    // error 229, so it counts as an unreadable object rather than a time-out.
    tgt->injectFailure(QStringLiteral("so\\.id = ") + QString::number(id) + QStringLiteral(" ORDER BY"), denied, 5);
    // In bulk mode the whole-catalog read fails once as well, which sends the driver back to
    // reading p_changed alone, where it is refused again.
    if (inBulk) tgt->injectFailure(QStringLiteral("ORDER BY so\\.name, sc\\.id, sc\\.colid"), denied, 1);
    // The dialog is reset so the second pass starts with no captions or flags left from the first.
    dialog = PlainCompareAllProgress();
    CompareAllRunArgs args;
    args.catalogInBulk = inBulk;
    ASSERT_TRUE(Run({1}, args));
    const QString report = gstrReportText;
    // p_changed still exists on the target, so it must be listed as differing with a note, never
    // as present in the source only. The source-only list below holds p_src_only alone.
    EXPECT_TRUE(report.contains("List of procedures that differ:\r\n"
                                "\tp_changed (definition could not be read in Target database)\r\n\t(1 procedure)\r\n"))
        << report.toStdString();
    EXPECT_TRUE(report.contains("exist in Source database but not in Target database:\r\n\tp_src_only\r\n\t(1 procedure)"))
        << report.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("{ \"name\": \"p_changed\", \"columns_ignored\": false }"));
  }
}

TEST_F(DriverTest, EmptyDatabasesSayNoObjects) {
  Servers(QString(), QString());
  // Procedures and functions on empty databases each give two "There are no" lines and no lists.
  ASSERT_TRUE(Run({1, 2}));
  EXPECT_EQ(WithoutTime(gstrReportText),
            "Comparison of databases\r\n\r\nSource database SRC.CmpSrc\r\nTarget database TGT.CmpTgt\r\n"
            "\r\n\r\nComparison of procedures\r\nThere are no procedures in Source database.\r\n"
            "There are no procedures in Target database."
            "\r\n\r\nComparison of functions\r\nThere are no functions in Source database.\r\n"
            "There are no functions in Target database."
            "\r\n\r\nTime Elapsed: hh:mm:ss");
}

}  // namespace
