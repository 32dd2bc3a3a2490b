#include "AutomationTestSupport.h"

#include "automation/modSavedProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

TEST(ObjTypeFlags, OneHotTextsAndIndexes) {
  struct Case { qint32 type; const char* text; qint32 index; };
  const Case cases[] = {{50, "1,0,0,0,0,0,0,0", 0}, {10, "0,1,0,0,0,0,0,0", 1}, {20, "0,0,1,0,0,0,0,0", 2},
                        {30, "0,0,0,1,0,0,0,0", 3}, {40, "0,0,0,0,1,0,0,0", 4}, {60, "0,0,0,0,0,1,0,0", 5},
                        {80, "0,0,0,0,0,0,1,0", 6}, {90, "0,0,0,0,0,0,0,1", 7}, {0, "0,0,0,0,0,0,0,0", -1},
                        {100, "", -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetEncObjTypesForObjType(c.type), QString::fromLatin1(c.text)) << c.type;
    EXPECT_EQ(GetObjTypeIndexFromEncObjTypes(c.text), c.index) << c.type;
  }
  EXPECT_EQ(GetObjTypeIndexFromEncObjTypes("1,1,0,0,0,0,0,0"), -1);
}

TEST(ObjTypeFlags, ValidationAndNames) {
  struct Case { const char* text; bool valid; const char* names; };
  const Case cases[] = {
      {"1,0,1,0,0,0,0,0", true, "Tables, Functions"},
      {"0,0,0,0,0,0,0,0", true, "N/A"},
      {"", false, "N/A"},
      {"1,1,0,0,0,0", true, "Tables, Procedures"},
      {"0,0,0,0,0,0,1", true, "Constraints"},
      {"1, 0,0,0,0,0,0,0", false, "N/A"},
      {"1,0,0,0,0,0,0,0,0", false, "N/A"},
      {"1,1,1,1,1,1,1,1", true, "Tables, Procedures, Functions, Views, Triggers, Relationships, Constraints, Permissions"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValidateEncObjTypes(c.text), c.valid) << c.text;
    EXPECT_EQ(GetObjTypesTextFromEncObjTypes(c.text), QString::fromLatin1(c.names)) << c.text;
  }
}

TEST(ObjTypeFlags, CheckBoxesRoundTrip) {
  ObjTypeFlags form;
  form.values = {1, 1, 1, 1, 1, 1, 1, 1};
  SetEncObjTypesToForm(form, "1,1,0,0,0,0");  // six flags: the missing two clear their boxes
  EXPECT_EQ(form.values, (std::array<int, 8>{1, 1, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(GetEncObjTypesFromForm(form), QStringLiteral("1,1,0,0,0,0,0,0"));

  for (const char* bad : {"1, 0,0,0,0,0,0,0", "1,0,0,0,0,0,0,0,0", ""}) {
    SetEncObjTypesToForm(form, bad);
    EXPECT_EQ(form.values, (std::array<int, 8>{1, 1, 0, 0, 0, 0, 0, 0})) << bad;
  }
  SetEncObjTypesToForm(form, "0,0,0,0,0,0,0,1");
  EXPECT_EQ(GetEncObjTypesFromForm(form), QStringLiteral("0,0,0,0,0,0,0,1"));
  form.values[2] = 2;  // only value 1 counts as checked
  EXPECT_EQ(GetEncObjTypesFromForm(form), QStringLiteral("0,0,0,0,0,0,0,1"));
}

TEST(CodeTexts, AllCodes) {
  EXPECT_EQ(GetCompTypeText(0), QStringLiteral("Data Comparison"));
  EXPECT_EQ(GetCompTypeText(1), QStringLiteral("Structure Comparison"));
  EXPECT_EQ(GetCompTypeText(-1), QStringLiteral("N/A"));
  struct Case { qint32 code; const char* sub; const char* subsub; };
  const Case cases[] = {{10, "All", "Simple"},       {20, "Bulk", "Details"},       {30, "Selective", "Simple"},
                        {35, "Individual", "N/A"},   {40, "Single Table", "Details"}, {50, "Selective", "N/A"},
                        {60, "All", "N/A"},          {0, "N/A", "N/A"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetCompSubTypeText(c.code), QString::fromLatin1(c.sub)) << c.code;
    EXPECT_EQ(GetCompSubSubTypeText(c.code), QString::fromLatin1(c.subsub)) << c.code;
  }
}

TEST(SavedProcessProperties, DataComparisonWithCsvExport) {
  SavedProcess p;
  p.Id = 3;
  p.CompType = 0;
  p.CompSubType = 40;
  p.CompMethod = 1;
  p.ServerName1 = "S1";
  p.DbName1 = "db1";
  p.TableName1 = "dbo.t";
  p.ServerName2 = "S2";
  p.DbName2 = "db2";
  p.TableName2 = "dbo.t";
  p.ExportFilePath = "/tmp/x.csv";
  p.ExportType = 2;
  p.CSVWrapInQuot = true;
  p.ObjId2 = 77;
  EXPECT_EQ(SavedProcessPropertiesText("Nightly", p),
            Crlf({"Comparison Process Name: Nightly", "Comparison Process Id: 3", "",
                  "Comparison Type: Data Comparison", "Comparison Sub Type: Single Table",
                  "Comparison Method: Primary Key", "", "Source: S1.db1.dbo.t", "Target: S2.db2.dbo.t", "",
                  "Export File Path: /tmp/x.csv", "Export Type: Excel - Comma Separated Values (CSV) file",
                  "Wrap up data in quotation marks: Yes", "", "Automatically print final report: No", "",
                  "Target Object Id: 77", "", "Automatically close the program after replaying the comparison: No",
                  ""}));
}

TEST(SavedProcessProperties, StructureComparisonOmitsQuotingLine) {
  SavedProcess p;
  p.Id = 1;
  p.CompType = 1;
  p.CompSubType = 30;
  p.CompSubSubType = 20;
  p.EncObjTypes = "0,1,0,0,0,0,0,0";
  p.SelCompCountSource = 1234;
  p.ServerName1 = "S1";
  p.DbName1 = "db1";
  p.ServerName2 = "S2";
  p.DbName2 = "db2";
  p.ExportType = 2;
  p.ObjId1 = 5;
  p.ObjId2 = 6;
  p.Print = true;
  const QString text = SavedProcessPropertiesText("Sel", p);
  EXPECT_FALSE(text.contains("Wrap up"));
  EXPECT_FALSE(text.contains("Comparison Method"));
  EXPECT_TRUE(text.contains("\r\nComparison Sub Sub Type: Details\r\nObject Types: Procedures\r\n"));
  EXPECT_TRUE(text.contains("\r\n\r\nNumber of objects compared: 1,234\r\n\r\nSource: S1.db1\r\n"));
  EXPECT_TRUE(text.contains("\r\n\r\nSource Object Id: 5\r\nTarget Object Id: 6\r\n\r\n"));
  EXPECT_TRUE(text.contains("Automatically print final report: Yes"));
  // Its report is a text file, whatever type the export field holds.
  p.ExportFilePath = "/tmp/report.txt";
  p.ExportType = 0;
  EXPECT_TRUE(SavedProcessPropertiesText("Sel", p).contains("\r\nExport Type: Text file\r\n"));
}

TEST(ObjectListFiles, NamesAndRoundTrip) {
  const QString folder = QStringLiteral("/data/");
  EXPECT_EQ(GetSavedObjectsFileName(7, folder, true), QStringLiteral("/data/qvx_007_src.txt"));
  EXPECT_EQ(GetSavedObjectsFileName(1234, folder, false), QStringLiteral("/data/qvx_1234_tgt.txt"));

  QTemporaryDir dir;
  const QString data = dir.path() + QDir::separator();
  const QStringList names{"dbo.a", QString::fromUtf8("dbo.\xC3\xA9"), "dbo.c"};
  ArraySaveToFile(names, 3, data, 3, true);
  QFile f(GetSavedObjectsFileName(3, data, true));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("dbo.a\r\ndbo.\xC3\xA9\r\ndbo.c\r\n"));
  f.close();
  QStringList read{"stale"};
  EXPECT_EQ(ArrayReadFromFile(read, 3, data, true), 3);
  EXPECT_EQ(read, names);

  ArraySaveToFile({}, 3, data, 0, true);  // a count of 0 removes the file
  EXPECT_FALSE(f.exists());
  EXPECT_EQ(ArrayReadFromFile(read, 3, data, true), 0);
  EXPECT_TRUE(read.isEmpty());
}
