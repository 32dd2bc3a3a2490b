#include <gtest/gtest.h>

#include "core/mdlLog.h"
#include "core/modDateTime.h"
#include "core/modDates.h"
#include "core/modSupport.h"
#include "core/modVBFileDisk.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTimer>

#include <unistd.h>

namespace {



class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    previous_ = SetLogErrorHandler([this](const ErrorReportArgs& a) { errors_ << a; });
  }
  void TearDown() override { SetLogErrorHandler(previous_); }

  ErrorHandler previous_;
  QList<ErrorReportArgs> errors_;
};

}  // namespace

TEST(Dates, LongDateAndTimeTexts) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  struct DateCase { qint32 date; bool full, dashed, twoDigit; const char* expected; };
  const DateCase dates[] = {
      {20261213, false, false, false, "Dec 13, 2026"}, {20261213, false, true, true, "13-Dec-26"},
      {20260305, true, false, false, "March 05, 2026"}, {20260305, true, true, false, "05-March-2026"},
      {1213, false, false, false, ""},                  {20261313, false, false, false, ""},
  };
  for (const DateCase& c : dates)
    EXPECT_EQ(LongDateToText(c.date, c.full, c.dashed, c.twoDigit), c.expected) << c.date;

  struct TimeCase { qint32 time; bool shortForm; const char* expected; };
  const TimeCase times[] = {{1234, true, "00:12"}, {12345, false, "01:23:45"}, {203405, false, "20:34:05"},
                            {203405, true, "20:34"}, {34, false, ""},       {1234567, false, ""}};
  for (const TimeCase& c : times) EXPECT_EQ(LongTimeToText(c.time, c.shortForm), c.expected) << c.time;
}

TEST(Dates, StampsAndUniqueNames) {
  const QDateTime at(QDate(2026, 12, 13), QTime(20, 34, 5));
  EXPECT_EQ(GetDateTimeStamp(at), "20261213203405");
  EXPECT_EQ(PrefillDefaultScriptLocation(at), "202612132034");
  EXPECT_EQ(GetUniqueObjectName("Orders", false, at), "Orders_20261213203405");
  EXPECT_EQ(GetUniqueObjectName("Orders", true, at), "Orders_202612132034");
  EXPECT_EQ(GetDateTimeStamp().size(), 14);
}

TEST(Dates, WaitSecondsLetsEventsRun) {
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  WaitSeconds(1);
  EXPECT_TRUE(fired);
  WaitSeconds(0);
}

TEST_F(Files, FileExists) {
  const QString file = TestHome() + "/a.txt";
  writeBytes(file, "x");
  writeBytes(TestHome() + "/.hidden", "x");
  QDir(TestHome()).mkdir("folder");
  EXPECT_TRUE(FileExists(file));
  EXPECT_TRUE(FileExists(TestHome() + "/.hidden"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(TestHome() + "/folder"));
  EXPECT_FALSE(FileExists(TestHome() + "/b.txt"));
  EXPECT_TRUE(FileExists(TestHome() + "/*.txt"));
  EXPECT_FALSE(FileExists(TestHome() + "/*.ini"));
  EXPECT_FALSE(FileExists(TestHome() + "/fold?r"));
}

TEST_F(Files, GetFileTextToArrayReadsLines) {
  QStringList lines{"stale"};
  const QString file = TestHome() + "/list.ini";
  writeBytes(file, "");
  EXPECT_EQ(GetFileTextToArray(file, lines), 0);
  EXPECT_TRUE(lines.isEmpty());

  writeBytes(file, "[Comp1]\r\nName=a,b \"c\"\r\n\r\nSourceServer1=S\n");
  EXPECT_EQ(GetFileTextToArray(file, lines), 4);
  EXPECT_EQ(lines, QStringList({"[Comp1]", "Name=a,b \"c\"", "", "SourceServer1=S"}));

  writeBytes(file, "Name=Caf\xe9");
  EXPECT_EQ(GetFileTextToArray(file, lines), 1);
  EXPECT_EQ(lines.at(0), QStringLiteral("Name=Caf\u00e9"));
  EXPECT_TRUE(errors_.isEmpty());

  EXPECT_EQ(GetFileTextToArray(TestHome() + "/missing.ini", lines), 0);
  EXPECT_TRUE(lines.isEmpty());
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_.at(0).pstrModuleName, "modVBFileDisk");
  EXPECT_EQ(errors_.at(0).pstrProcName, "GetFileTextToArray");
}

TEST_F(Files, KillFileAndCheckFolder) {
  const QString file = TestHome() + "/gone.txt";
  EXPECT_TRUE(KillFile(file));
  writeBytes(file, "x");
  QFile::setPermissions(file, QFileDevice::ReadOwner);
  EXPECT_TRUE(KillFile(file));
  EXPECT_FALSE(QFile::exists(file));

  const QString folder = TestHome() + "/Scripts";
  EXPECT_TRUE(CheckFolder(folder));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(CheckFolder(folder));
  EXPECT_TRUE(errors_.isEmpty());

  // Parents are made too; what cannot be made says why.
  EXPECT_TRUE(CheckFolder(TestHome() + "/no/parent/"));
  EXPECT_TRUE(QFileInfo(TestHome() + "/no/parent").isDir());
  QString why;
  writeBytes(file, "x");
  EXPECT_FALSE(MakeFolder(file + "/sub", &why));
  EXPECT_EQ(why, "the file " + file + " is in the way");
  EXPECT_FALSE(MakeFolder(file + "/sub/deeper/", &why));
  EXPECT_EQ(why, "the file " + file + " is in the way");
  const QString locked = TestHome() + "/locked";
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  if (::geteuid() != 0) {
    EXPECT_FALSE(MakeFolder(locked + "/a/b", &why));
    EXPECT_EQ(why, "Permission denied");
  }
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(Files, SaveTextToFileAddsCrLfAndReplaces) {
  const QString file = TestHome() + "/script.sql";
  writeBytes(file, "old content that is longer");
  EXPECT_TRUE(SaveTextToFile(file, "SELECT 1"));
  EXPECT_EQ(readBytes(file), "SELECT 1\r\n");
  EXPECT_TRUE(errors_.isEmpty());

  EXPECT_FALSE(SaveTextToFile(TestHome() + "/no/dir/x.sql", "x"));
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_.at(0).pstrModuleName, "modSupport");
  EXPECT_EQ(errors_.at(0).pstrProcName, "SaveTextToFile");
  EXPECT_EQ(errors_.at(0).pstrExtraDesc, "strFilename = " + TestHome() + "/no/dir/x.sql");
}

// The disk fills up half-way: the old file stays whole and the failure is reported.
TEST_F(Files, SaveTextToFileNeverLeavesAHalfWrittenFile) {
  const QString file = TestHome() + "/script.sql";
  writeBytes(file, "SELECT 1\r\n");
  {
    FileSizeLimit full(4096);
    EXPECT_FALSE(SaveTextToFile(file, QString(64 * 1024, u'x')));
  }
  EXPECT_EQ(readBytes(file), "SELECT 1\r\n");
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_.at(0).pstrProcName, "SaveTextToFile");
  EXPECT_EQ(QDir(TestHome()).entryList(QDir::Files), QStringList{"script.sql"}) << "no temporary file left";
}
