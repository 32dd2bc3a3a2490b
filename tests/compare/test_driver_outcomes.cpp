// Compare-all outcomes that must never read "identical" by mistake: a type on
// one side only, a list that could not be read, letter case, selections by
// schema and name, and constraint names the server made up.
#include "DriverTestSupport.h"

#include "automation/modResultCollector.h"
#include "compare/CompareAllLists.h"
#include "core/mdlMain_Names.h"
#include "standin/StandinError.h"

namespace {

class OutcomeTest : public DriverTest {
 protected:
  // Empty databases CmpSrc and CmpTgt given these scripts.
  void Scripts(const QString& source, const QString& target,
               const QString& version = QStringLiteral("9.00.3042.00")) {
    Servers(QString(), QString(), version);
    if (!source.isEmpty()) src->runScript(QStringLiteral("CmpSrc"), source);
    if (!target.isEmpty()) tgt->runScript(QStringLiteral("CmpTgt"), target);
    src->resetCounters();
    tgt->resetCounters();
  }
  QString Report() const { return WithoutTime(gstrReportText); }
  // The names of a database's objects of the given xtypes ("'PK'").
  static QStringList Names(StandinServer& server, const char* db, const char* xtypes) {
    QStringList names;
    const QString sql = QStringLiteral("SELECT name FROM sysobjects WHERE xtype IN (%1)").arg(QLatin1String(xtypes));
    for (const QVariantList& row : server.connect(QString::fromLatin1(db))->execute(sql).sets.value(0).rows)
      names << row.value(0).toString();
    return names;
  }
};

TEST_F(OutcomeTest, ObjectsOfATypeOnOneSideOnlyAreListed) {
  const QString trigger = QStringLiteral(
      "CREATE TABLE dbo.T (Id int NOT NULL)\nGO\nCREATE TRIGGER dbo.tr_one ON dbo.T FOR INSERT\nAS\nSELECT 1\n");
  const QString table = QStringLiteral("CREATE TABLE dbo.T (Id int NOT NULL)\n");
  struct Case {
    bool inSource;
    const char* list;
    const char* json;
  } cases[] = {
      {true, "List of triggers which exist in Source database but not in Target database:\r\n\ttr_one\r\n\t(1 trigger)",
       "\"only_in_source\": [\"tr_one\"]"},
      {false, "List of triggers which exist in Target database but not in Source database:\r\n\ttr_one\r\n\t(1 trigger)",
       "\"only_in_target\": [\"tr_one\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inSource);
    Scripts(c.inSource ? trigger : table, c.inSource ? table : trigger);
    ASSERT_TRUE(Run({4}));
    EXPECT_TRUE(Report().contains(QString::fromLatin1(c.list))) << Report().toStdString();
    EXPECT_FALSE(Report().contains("identical")) << Report().toStdString();
    EXPECT_TRUE(gstrResultsJson.contains(QString::fromLatin1(c.json))) << gstrResultsJson.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"is_identical\": false"));
  }
}

TEST_F(OutcomeTest, AListThatCannotBeReadIsAnErrorNeverIdentical) {
  // The server's reason goes with it; a time-out is said as one, under its own code.
  struct Case {
    StandinError error;
    const char* reason;
    const char* code;
    qint32 exit;
  } cases[] = {
      {StandinError(229, "42000", "The SELECT permission was denied on the object 'sysobjects'."),
       "The SELECT permission was denied on the object 'sysobjects'.", "ENGINE_ERROR", ExitEngineError},
      {StandinError::timeout(),
       "The server did not answer within 30 s while reading the list of triggers; raise Tools \u203A Options \u203A "
       "Timeout",
       "TIMEOUT", ExitTimeout},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Scripts(QStringLiteral("CREATE PROCEDURE dbo.p AS SELECT 1\n"), QStringLiteral("CREATE PROCEDURE dbo.p AS SELECT 1\n"));
    dialog = PlainCompareAllProgress();
    InitResultCollector(0, QString());
    tgt->injectFailure(QStringLiteral("IsTrigger"), c.error);
    ASSERT_TRUE(Run({1, 4}));
    const QString report = Report();
    const QString message = QStringLiteral("The list of triggers could not be read in Target database: ") +
                            QString::fromUtf8(c.reason);
    EXPECT_TRUE(report.contains("Comparison of triggers\r\n" + message + "\r\n")) << report.toStdString();
    EXPECT_FALSE(report.contains("All triggers in both databases are identical.")) << report.toStdString();
    EXPECT_TRUE(report.contains("All procedures in both databases are identical.")) << "the other types go on";
    EXPECT_TRUE(gstrResultsJson.contains("\"is_identical\": false")) << gstrResultsJson.toStdString();
    ASSERT_EQ(ResultErrors().size(), 1);
    EXPECT_EQ(ResultErrors()[0].Code, c.code);
    EXPECT_EQ(ResultErrors()[0].Message, message);
    EXPECT_EQ(glngExitStatus, c.exit);
  }
  InitResultCollector(0, QString());
}

TEST_F(OutcomeTest, LetterCaseCountsAsInTheComparisonOfOnePair) {
  Scripts(QStringLiteral("CREATE PROCEDURE dbo.p\nAS\nSELECT 1\n"), QStringLiteral("create procedure dbo.p\nas\nselect 1\n"));
  for (bool sensitive : {false, true}) {
    SCOPED_TRACE(sensitive);
    gblnCaseSensitive = sensitive;
    dialog = PlainCompareAllProgress();
    ASSERT_TRUE(Run({1}));
    EXPECT_EQ(Report().contains("All procedures in both databases are identical."), !sensitive) << Report().toStdString();
    EXPECT_EQ(Report().contains("List of procedures that differ:\r\n\tp\r\n"), sensitive);
  }
}

TEST_F(OutcomeTest, SelectionsMatchBySchemaAndName) {
  // sales.Dup exists in the source only; dbo.Dup on both sides, listed bare
  // in the target where the name is not repeated.
  Servers();
  struct Case {
    QStringList source;
    const char* expected;
  } cases[] = {
      {{"sales.Dup"},
       "List of tables which exist in Source database but not in Target database:\r\n\tsales.Dup\r\n\t(1 table)"},
      {{"dbo.Dup"}, "The structure of all selected tables in both databases is identical."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source.join(",").toStdString());
    dialog = PlainCompareAllProgress();
    CompareAllRunArgs args;
    args.selective = true;
    args.selCountSource = qint32(c.source.size());
    args.selSource = c.source;
    args.selCountTarget = 1;
    args.selTarget = QStringList{QStringLiteral("Unrelated")};
    ASSERT_TRUE(Run({0}, args));
    EXPECT_TRUE(Report().contains(QString::fromLatin1(c.expected))) << Report().toStdString();
    EXPECT_FALSE(Report().contains("SrcOnly"));
  }
}

// A saved selection whose lists are missing or name nothing that exists
// compared nothing: a warning, never identical.
TEST_F(OutcomeTest, ASelectionThatNamesNothingIsAWarningNeverIdentical) {
  Servers();
  const QList<QStringList> selections = {{}, {"Nowhere"}};
  for (const QStringList& selection : selections) {
    SCOPED_TRACE(selection.join(",").toStdString());
    InitResultCollector(0, QString());
    dialog = PlainCompareAllProgress();
    CompareAllRunArgs args;
    args.selective = true;
    args.selCountSource = args.selCountTarget = qint32(selection.size());
    args.selSource = args.selTarget = selection;
    ASSERT_TRUE(Run({0}, args));
    EXPECT_FALSE(Report().contains("identical")) << Report().toStdString();
    EXPECT_TRUE(Report().contains("No selected tables exist in either database: nothing was compared."))
        << Report().toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"is_identical\": false")) << gstrResultsJson.toStdString();
    ASSERT_EQ(ResultWarnings().size(), 1);
    EXPECT_EQ(ResultWarnings()[0].Code, "NOTHING_COMPARED");
    EXPECT_EQ(glngExitStatus, ExitWarnings);
  }
  InitResultCollector(0, QString());
}

TEST(CompareAllSelection, IncludesBySchemaAndName) {
  const auto object = [](const char* listed, const char* name, const char* schema) {
    return CompareAllObject{QString::fromLatin1(listed), QString::fromLatin1(name), QString::fromLatin1(schema), 1};
  };
  const CompareAllSelection picked(true, {"sales.Dup", "Orders"}, {"dbo.Lines"});
  EXPECT_TRUE(picked.Includes(object("sales.Dup", "Dup", "sales")));
  EXPECT_TRUE(picked.Includes(object("Dup", "Dup", "sales")));  // listed bare on a side where it is unique
  EXPECT_FALSE(picked.Includes(object("dbo.Dup", "Dup", "dbo")));
  EXPECT_FALSE(picked.Includes(object("Dup", "Dup", "dbo")));
  EXPECT_TRUE(picked.Includes(object("Orders", "Orders", "dbo")));
  EXPECT_TRUE(picked.Includes(object("Lines", "Lines", "dbo")));  // picked in the other list
  EXPECT_FALSE(picked.Includes(object("orders", "orders", "dbo"))) << "letter case counts";
  EXPECT_FALSE(picked.Includes(object("", "", "")));
  EXPECT_FALSE(CompareAllSelection(true, {"Orders"}, {}).Includes(object("Orders", "Orders", "dbo")));
  EXPECT_TRUE(CompareAllSelection(false, {}, {}).Includes(object("Any", "Any", "dbo")));
}

// An entry by schema and name picks its one object however the list shows it;
// entries that pick nothing are told apart from those that do.
TEST(CompareAllSelection, ExactEntriesAndEntriesThatPickNothing) {
  const auto object = [](const QString& listed, const QString& name, const QString& schema) {
    return CompareAllObject{listed, name, schema, 1};
  };
  const QString odd = QString::fromUtf8("s,1'\"日本");
  const CompareAllSelection picked(
      true, {SelectionEntry(odd, "Or.ders"), SelectionEntry("dbo", "[x]"), "Gone", SelectionEntry("dbo", "Gone")},
      {SelectionEntry(odd, "Or.ders"), "Orders"});
  EXPECT_TRUE(picked.Includes(object("Or.ders", "Or.ders", odd)));
  EXPECT_TRUE(picked.Includes(object(odd + ".Or.ders", "Or.ders", odd)));
  EXPECT_FALSE(picked.Includes(object("Or.ders", "Or.ders", "dbo")));
  EXPECT_FALSE(picked.Includes(object("ders", "ders", odd)));
  EXPECT_TRUE(picked.Includes(object("[x]", "[x]", "dbo")));
  EXPECT_FALSE(picked.Includes(object("x", "x", "dbo")));
  const QList<CompareAllObject> source = {object("Or.ders", "Or.ders", odd), object("[x]", "[x]", "dbo")};
  const QList<CompareAllObject> target = {object("Orders", "Orders", "dbo")};
  EXPECT_EQ(picked.Unmatched(source, target), QStringList({"Gone", "[dbo].[Gone]"}));
  EXPECT_TRUE(CompareAllSelection(false, {"Gone"}, {"Gone"}).Unmatched(source, target).isEmpty());
}

// Where the database disregards letter case, a picked name matches in any
// case; its collation is asked only when case alone tells a pick from an
// object, and a case-sensitive database keeps matching names as written.
TEST(CompareAllSelection, LetterCaseAsTheDatabaseCollationDecides) {
  const auto object = [](const char* listed, const char* name, const char* schema) {
    return CompareAllObject{QString::fromLatin1(listed), QString::fromLatin1(name), QString::fromLatin1(schema), 1};
  };
  const CompareAllSelection picked(true, {"dbo.Orders", SelectionEntry("sales", "Lines")}, {"Items"});
  for (const bool caseSensitive : {false, true}) {
    SCOPED_TRACE(caseSensitive);
    QList<CompareAllObject> objects = {object("orders", "orders", "dbo"), object("LINES", "LINES", "sales"),
                                       object("Items", "Items", "dbo"), object("other", "other", "dbo")};
    int asked = 0;
    picked.MatchCase(objects, [&] { ++asked; return caseSensitive; });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(picked.Includes(objects[0]), !caseSensitive);
    EXPECT_EQ(picked.Includes(objects[1]), !caseSensitive);
    EXPECT_TRUE(picked.Includes(objects[2]));
    EXPECT_FALSE(picked.Includes(objects[3]));
    EXPECT_EQ(picked.Unmatched(objects, {}),
              caseSensitive ? QStringList({"dbo.Orders", "[sales].[Lines]"}) : QStringList());
  }
  // Names as written: nothing to ask.
  QList<CompareAllObject> exact = {object("Orders", "Orders", "dbo"), object("Items", "Items", "dbo")};
  picked.MatchCase(exact, [] { ADD_FAILURE() << "asked"; return true; });
}

// Keys, unique constraints and defaults left unnamed: the server names them
// differently in each database.
const char* const kUnnamed =
    "CREATE TABLE dbo.Nums (\n"
    "  Id int NOT NULL PRIMARY KEY,\n"
    "  Code nvarchar(10) NOT NULL UNIQUE,\n"
    "  Qty int NOT NULL DEFAULT (0)\n"
    ")\n";

TEST_F(OutcomeTest, ServerNamedConstraintsDoNotMakeTablesDiffer) {
  for (const char* version : {"9.00.3042.00", "8.00.2039"}) {
    SCOPED_TRACE(version);
    // An object made first moves the target's generated names on.
    Scripts(QString::fromLatin1(kUnnamed),
            QStringLiteral("CREATE PROCEDURE dbo.Other AS SELECT 1\nGO\n") + QString::fromLatin1(kUnnamed),
            QString::fromLatin1(version));
    ASSERT_NE(Names(*src, "CmpSrc", "'PK'"), Names(*tgt, "CmpTgt", "'PK'"));
    dialog = PlainCompareAllProgress();
    ASSERT_TRUE(Run({0}));
    EXPECT_TRUE(Report().contains("The structure of all tables in both databases is identical.")) << Report().toStdString();
  }
}

TEST_F(OutcomeTest, ServerNamedAgainstChosenNameStillDiffers) {
  Scripts(QString::fromLatin1(kUnnamed),
          QStringLiteral("CREATE PROCEDURE dbo.Other AS SELECT 1\nGO\n"
                         "CREATE TABLE dbo.Nums (\n  Id int NOT NULL CONSTRAINT PK_Nums PRIMARY KEY,\n"
                         "  Code nvarchar(10) NOT NULL UNIQUE,\n  Qty int NOT NULL DEFAULT (1)\n)\n"));
  gblnCaseSensitive = false;
  ASSERT_TRUE(Run({0}, [] {
    CompareAllRunArgs a;
    a.details = true;
    return a;
  }()));
  const QString report = Report();
  EXPECT_TRUE(report.contains("List of tables that differ:\r\n\tNums\r\n")) << report.toStdString();
  // The listed lines keep their real names; the unique key matched and is not listed.
  EXPECT_TRUE(report.contains("CONSTRAINT [PK_Nums] PRIMARY KEY")) << report.toStdString();
  EXPECT_TRUE(report.contains("CONSTRAINT [PK__Nums__")) << report.toStdString();
  EXPECT_FALSE(report.contains("[UQ__")) << report.toStdString();
  EXPECT_TRUE(report.contains("DEFAULT ((1))")) << report.toStdString();
  // The catalog was asked once per side for the run.
  EXPECT_EQ(src->connectionsOpened(), 1);
  EXPECT_EQ(tgt->connectionsOpened(), 1);
}

// A computed column is its formula (and PERSISTED, and NOT NULL after it):
// read with the column list, shown as the server scripts it, compared, in
// either way of reading the catalog.
TEST_F(OutcomeTest, ComputedColumnsCompareByTheirFormula) {
  struct Case {
    const char* version;
    const char* source;
    const char* target;
    const char* sourceLine;  // "" when the tables are identical
  } cases[] = {
      {"9.00.3042.00", "Id * 2", "Id * 3", "[Twice] AS ([Id]*(2))"},
      {"9.00.3042.00", "Id * 2", "(Id*2)", ""},
      {"10.50.1600.1", "Id * 2", "(Id)*(2)", ""},
      {"10.50.1600.1", "(Id + 1) * 2", "((Id) + (1)) * (2)", ""},
      {"9.00.3042.00", "Id * 2 PERSISTED", "Id * 2", "[Twice] AS ([Id]*(2)) PERSISTED"},
      {"9.00.3042.00", "Id * 2 PERSISTED NOT NULL", "Id * 2 PERSISTED", "[Twice] AS ([Id]*(2)) PERSISTED NOT NULL"},
      {"10.50.1600.1", "Id * 2", "Id * 3", "[Twice] AS ([Id]*(2))"},
      // SQL Server 2000's kept form of arithmetic is not settled; a constant's is.
      {"8.00.2039", "2", "3", "[Twice] AS (2)"},
      {"8.00.2039", "2", "((2))", ""},
  };
  for (const Case& c : cases) {
    for (bool inBulk : {false, true}) {
      SCOPED_TRACE(std::string(c.version) + " " + c.source + " / " + c.target + (inBulk ? " bulk" : ""));
      const QString table = QStringLiteral("CREATE TABLE dbo.Calc (Id int NOT NULL PRIMARY KEY, Twice AS %1)\n");
      Scripts(table.arg(QLatin1String(c.source)), table.arg(QLatin1String(c.target)), QString::fromLatin1(c.version));
      dialog = PlainCompareAllProgress();
      CompareAllRunArgs args;
      args.details = true;
      args.catalogInBulk = inBulk;
      ASSERT_TRUE(Run({0}, args));
      const QString report = Report();
      if (*c.sourceLine) {
        EXPECT_TRUE(report.contains("List of tables that differ:\r\n\tCalc\r\n")) << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromLatin1(c.sourceLine) + "\r\n")) << report.toStdString();
      } else {
        EXPECT_TRUE(report.contains("The structure of all tables in both databases is identical."))
            << report.toStdString();
      }
      EXPECT_TRUE(errors.isEmpty());
    }
  }
}

// A clustered primary key and two foreign keys, in the order the foreign
// keys are declared; left unnamed unless a name is given.
QString Keys(const char* firstKey, const char* secondKey, const char* primaryKey = "PRIMARY KEY") {
  return QStringLiteral(
             "CREATE TABLE dbo.Cust (Id int NOT NULL %3)\nGO\n"
             "CREATE TABLE dbo.Ord (Id int NOT NULL, CustId int NOT NULL, AltId int NOT NULL,\n"
             "  %1,\n  %2)\n")
      .arg(QString::fromLatin1(firstKey), QString::fromLatin1(secondKey), QString::fromLatin1(primaryKey));
}
const char* const kByCust = "FOREIGN KEY (CustId) REFERENCES dbo.Cust (Id)";
const char* const kByAlt = "FOREIGN KEY (AltId) REFERENCES dbo.Cust (Id)";
// Objects made first move the target's generated names on.
const QString kFirst =
    QStringLiteral("CREATE PROCEDURE dbo.Other AS SELECT 1\nGO\nCREATE PROCEDURE dbo.Other2 AS SELECT 1\nGO\n");

TEST_F(OutcomeTest, ServerNamedKeysOnBothSidesAreIdentical) {
  for (const char* version : {"9.00.3042.00", "8.00.2039"}) {
    SCOPED_TRACE(version);
    // The target declares its foreign keys the other way round: every
    // generated name differs and the lists are ordered otherwise.
    Scripts(Keys(kByCust, kByAlt), kFirst + Keys(kByAlt, kByCust), QString::fromLatin1(version));
    const QStringList sourceKeys = Names(*src, "CmpSrc", "'F', 'PK'");
    ASSERT_EQ(sourceKeys.size(), 3);
    for (const QString& name : Names(*tgt, "CmpTgt", "'F', 'PK'"))
      EXPECT_FALSE(sourceKeys.contains(name)) << name.toStdString();
    src->resetCounters();
    tgt->resetCounters();
    gblnAnalyzeConstraints = true;
    dialog = PlainCompareAllProgress();
    ASSERT_TRUE(Run({5, 6}));
    const QString report = Report();
    EXPECT_TRUE(report.contains("There are 2 relationships in Source database.\r\n"
                                "There are 2 relationships in Target database.\r\n"
                                "All relationships in both databases are identical."))
        << report.toStdString();
    EXPECT_TRUE(report.contains("All constraints in both databases are identical.")) << report.toStdString();
    EXPECT_FALSE(report.contains("exist in")) << report.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"is_identical\": true")) << gstrResultsJson.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"identical\": [\"FK__Ord__")) << gstrResultsJson.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"identical\": [\"PK__Cust__")) << gstrResultsJson.toStdString();
    EXPECT_EQ(src->connectionsOpened(), 1);
    EXPECT_EQ(tgt->connectionsOpened(), 1);

    // As many statements as for the same keys named alike on both sides, but
    // for the catalog's list of made-up names, read once per side from 2005 on.
    const int statements[2] = {src->statementsRun(), tgt->statementsRun()};
    const QString named = Keys("CONSTRAINT FK_Cust FOREIGN KEY (CustId) REFERENCES dbo.Cust (Id)",
                               "CONSTRAINT FK_Alt FOREIGN KEY (AltId) REFERENCES dbo.Cust (Id)",
                               "CONSTRAINT PK_Cust PRIMARY KEY");
    Scripts(named, kFirst + named, QString::fromLatin1(version));
    dialog = PlainCompareAllProgress();
    ASSERT_TRUE(Run({5, 6}));
    ASSERT_TRUE(Report().contains("All relationships in both databases are identical.")) << Report().toStdString();
    const int catalog = QString::fromLatin1(version).startsWith("9") ? 1 : 0;
    EXPECT_EQ(statements[0], src->statementsRun() + catalog);
    EXPECT_EQ(statements[1], tgt->statementsRun() + catalog);
  }
}

TEST_F(OutcomeTest, ServerNamedKeysPairOnlyWithTheSameDefinition) {
  struct Case {
    const char* name;
    QString source;
    QString target;
    const char* onlyInSource;
    const char* onlyInTarget;
    const char* identical;
  } cases[] = {
      // Unnamed keys on other columns have no partner: no name to change them by.
      {"OtherColumns", Keys(kByCust, kByAlt),
       kFirst + Keys(kByCust, "FOREIGN KEY (Id) REFERENCES dbo.Cust (Id)"), "\tFK__Ord__AltId__",
       "\tFK__Ord__Id__", "One relationship [FK__Ord__CustId__"},
      // A chosen name never pairs with a made-up one.
      {"ChosenName", Keys(kByCust, "CONSTRAINT FK_Alt FOREIGN KEY (AltId) REFERENCES dbo.Cust (Id)"),
       kFirst + Keys(kByCust, kByAlt), "\tFK_Alt\r\n", "\tFK__Ord__AltId__",
       "One relationship [FK__Ord__CustId__"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripts(c.source, c.target);
    dialog = PlainCompareAllProgress();
    ASSERT_TRUE(Run({5}));
    const QString report = Report();
    const qsizetype source = report.indexOf("which exist in Source database but not in Target database:");
    const qsizetype target = report.indexOf("which exist in Target database but not in Source database:");
    ASSERT_GE(source, 0) << report.toStdString();
    ASSERT_GT(target, source) << report.toStdString();
    EXPECT_EQ(report.mid(source, target - source).count("\tFK"), 1) << report.toStdString();
    EXPECT_TRUE(report.mid(source, target - source).contains(c.onlyInSource)) << report.toStdString();
    EXPECT_TRUE(report.mid(target).contains(c.onlyInTarget)) << report.toStdString();
    EXPECT_TRUE(report.contains(c.identical)) << report.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"is_identical\": false")) << gstrResultsJson.toStdString();
    EXPECT_TRUE(gstrResultsJson.contains("\"identical\": [\"FK__Ord__CustId__")) << gstrResultsJson.toStdString();
  }
}

}  // namespace
