// The per-table data-comparison settings: one section per side's table in
// qvx_tables_comps.ini, read with defaults, written key by key.
#include <gtest/gtest.h>

#include "core/mdlMain.h"
#include "datacompare/TableCompSettings.h"
#include "datacompare/modIgnoreColumns.h"
#include "platform/msgbox/MsgBox.h"
#include "support/TestEnv.h"

#include <QFile>

#include <ostream>

// Gives gtest a printer for QString, so a failed EXPECT_EQ on two QStrings shows both texts in
// quotes, converted to UTF-8.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Each test starts from a reset home that holds the settings file. The source server is named SRV1
// and the target SRV2, and these names open each side's section, as in [SRV1.Sales.Orders]. Every
// message box is recorded instead of shown.
class TableComp : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home must be reset before TestHome() is used to build the settings path below.
    ResetTestHome();
    gstrIniTablesComps = TestHome() + QStringLiteral("/qvx_tables_comps.ini");
    gt_Serv[0].strName = QStringLiteral("SRV1");
    gt_Serv[1].strName = QStringLiteral("SRV2");
    // The handler answers vbOK and keeps each request in boxes_, so a test can assert that no
    // message appeared or count the messages. The previous handler is kept so TearDown can put it
    // back and no later test calls into a destroyed fixture.
    previous_ = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes_ << r;
      return vbOK;
    });
  }
  void TearDown() override { SetMsgBoxHandler(previous_); }

  // Sets all eight fields. The tertiary sort key is empty and the two lesser comparison keys hold
  // "No Field", so writes of such values are checked too. The method varies, which lets a test
  // tell which write was kept.
  static TableCompSettings Sample(qint32 method) {
    TableCompSettings s;
    s.strPrimarySortKey = "OrderDate";
    s.strSecondarySortKey = "Order Id";
    s.strTertiarySortKey = "";
    s.lngOffsetStartRec = 250;
    s.lngCompMethod = method;
    s.strCompKey = "OrderId";
    s.strSecondaryCompKey = "No Field";
    s.strTertiaryCompKey = "No Field";
    return s;
  }

  MsgBoxHandler previous_;
  QList<MsgBoxRequest> boxes_;
};

// Checks each field on its own, so a failure names the field that differs rather than just the
// struct.
void ExpectSame(const TableCompSettings& a, const TableCompSettings& b) {
  EXPECT_EQ(a.strPrimarySortKey, b.strPrimarySortKey);
  EXPECT_EQ(a.strSecondarySortKey, b.strSecondarySortKey);
  EXPECT_EQ(a.strTertiarySortKey, b.strTertiarySortKey);
  EXPECT_EQ(a.lngOffsetStartRec, b.lngOffsetStartRec);
  EXPECT_EQ(a.lngCompMethod, b.lngCompMethod);
  EXPECT_EQ(a.strCompKey, b.strCompKey);
  EXPECT_EQ(a.strSecondaryCompKey, b.strSecondaryCompKey);
  EXPECT_EQ(a.strTertiaryCompKey, b.strTertiaryCompKey);
}

}  // namespace

TEST_F(TableComp, ANeverComparedTableReadsTheDefaults) {
  // Every output starts as "x" or 9, so the checks prove the load overwrites each one even when
  // there is no file or section.
  QString p = "x", s = "x", t = "x", k1 = "x", k2 = "x", k3 = "x";
  qint64 offset = 9;
  qint32 method = 9;
  LoadTableCompSettings(true, "Sales", "Orders", p, s, t, offset, k1, k2, k3, method);
  EXPECT_TRUE(p.isEmpty() && s.isEmpty() && t.isEmpty() && k1.isEmpty() && k2.isEmpty() && k3.isEmpty());
  EXPECT_EQ(offset, 0);
  EXPECT_EQ(method, 1);
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(TableComp, WrittenSidesReadBackInTheirOwnSections) {
  // The target differs from the source in its key and offset, so a read from the wrong section
  // would show up.
  WriteTableCompSettings(true, "Sales", "Orders", Sample(0));
  TableCompSettings target = Sample(0);
  target.strCompKey = "Id";
  target.lngOffsetStartRec = 1;
  WriteTableCompSettings(false, "Sales2", "Orders", target);
  ExpectSame(LoadTableCompSettings(true, "Sales", "Orders"), Sample(0));
  ExpectSame(LoadTableCompSettings(false, "Sales2", "Orders"), target);

  // CRLF is turned into LF so the exact block below matches whatever line ending the writer uses.
  // The block fixes the key order, with DbType=SQL Server between the offset and the method.
  const QByteArray file = readBytes(gstrIniTablesComps).replace("\r\n", "\n");
  EXPECT_TRUE(file.contains("[SRV1.Sales.Orders]\nPrimarySortKey=OrderDate\nSecondarySortKey=Order Id\n"
                            "TertiarySortKey=\nOffsetStartRec=250\nDbType=SQL Server\nCompMethod=0\n"
                            "CompKey=OrderId\nSecondaryCompKey=No Field\nTertiaryCompKey=No Field\n"))
      << file.constData();
  EXPECT_TRUE(file.contains("[SRV2.Sales2.Orders]"));
}

TEST_F(TableComp, SectionsMatchWithoutRegardToCase) {
  WriteTableCompSettings(true, "Sales", "Orders", Sample(0));
  // The load uses a server, database and table spelled in another case than the write, and still
  // finds the section.
  gt_Serv[0].strName = "srv1";
  ExpectSame(LoadTableCompSettings(true, "SALES", "orders"), Sample(0));
}

TEST_F(TableComp, TheTargetSectionDecidesTheMethod) {
  WriteTableCompSettings(true, "Sales", "Orders", Sample(0));
  WriteTableCompSettings(false, "Sales", "Orders2", Sample(0));
  QString p, s, t, k1, k2, k3;
  qint64 offset = 0;
  // The method is an in-out argument. It starts at -1, and after loading source then target it
  // holds the target section's 0.
  qint32 method = -1;
  LoadTableCompSettings(true, "Sales", "Orders", p, s, t, offset, k1, k2, k3, method);
  LoadTableCompSettings(false, "Sales", "Orders2", p, s, t, offset, k1, k2, k3, method);
  EXPECT_EQ(method, 0);

  // Without the target section the next silent comparison uses Primary Key.
  writeBytes(gstrIniTablesComps, readBytes(gstrIniTablesComps).replace("[SRV2.Sales.Orders2]", "[Gone]"));
  LoadTableCompSettings(true, "Sales", "Orders", p, s, t, offset, k1, k2, k3, method);
  LoadTableCompSettings(false, "Sales", "Orders2", p, s, t, offset, k1, k2, k3, method);
  EXPECT_EQ(method, 1);
}

TEST_F(TableComp, OnlyTheSourceWriteRemovesIgnoreColumn) {
  // Both sections already hold IgnoreColumn. After both sides are written, only the text before
  // the target's header has lost it.
  writeBytes(gstrIniTablesComps,
             "[SRV1.Sales.Orders]\r\nIgnoreColumn=Comment\r\nCompMethod=0\r\n"
             "[SRV2.Sales.Orders]\r\nIgnoreColumn=Comment\r\n");
  WriteTableCompSettings(true, "Sales", "Orders", Sample(1));
  WriteTableCompSettings(false, "Sales", "Orders", Sample(1));
  const QByteArray file = readBytes(gstrIniTablesComps);
  const qsizetype target = file.indexOf("[SRV2.Sales.Orders]");
  // Requiring the target header after offset 0 ensures the source section comes first, so left()
  // and mid() split the file into the two sections.
  ASSERT_GT(target, 0);
  EXPECT_FALSE(file.left(target).contains("IgnoreColumn"));
  EXPECT_TRUE(file.mid(target).contains("IgnoreColumn=Comment"));
  // The written method 1 replaced the CompMethod=0 that was in the file.
  EXPECT_EQ(LoadTableCompSettings(true, "Sales", "Orders").lngCompMethod, 1);
}

TEST_F(TableComp, ATableComparedWithItselfSharesOneSection) {
  // With both servers named SRV1, source and target resolve to the same section. The later target
  // write wins, and only one header exists.
  gt_Serv[1].strName = "SRV1";
  TableCompSettings target = Sample(1);
  target.strCompKey = "TargetKey";
  WriteTableCompSettings(true, "Sales", "Orders", Sample(0));
  WriteTableCompSettings(false, "Sales", "Orders", target);
  ExpectSame(LoadTableCompSettings(true, "Sales", "Orders"), target);
  EXPECT_EQ(readBytes(gstrIniTablesComps).count("[SRV1.Sales.Orders]"), 1);
}

TEST_F(TableComp, StoredOffsetsAndMethods) {
  struct Case {
    const char* offset;
    const char* method;
    qint64 wantOffset;
    qint32 wantMethod;
  } cases[] = {
      {"0", "1", 0, 1},
      {"1", "0", 1, 0},
      {"40000", "1", 40000, 1},             // beyond 16 bits: read whole, no message
      {"99999999999", "1", 99999999999LL, 1},                     // beyond 32 bits: a table may be that long
      {"99999999999999999999", "1", 9223372036854775807LL, 1},  // beyond 64 bits: held at the limit
      {" 12abc", "", 12, 1},                // leading digits; an empty method reads as missing
      {"", "0", 0, 0},
      {"-5", "1", -5, 1},
  };
  for (const Case& c : cases) {
    // Each case rewrites the whole file with the offset and method texts exactly as listed.
    writeBytes(gstrIniTablesComps, QByteArray("[SRV1.Db.T]\r\nOffsetStartRec=") + c.offset + "\r\nCompMethod=" +
                                       c.method + "\r\n");
    const TableCompSettings s = LoadTableCompSettings(true, "Db", "T");
    EXPECT_EQ(s.lngOffsetStartRec, c.wantOffset) << c.offset;
    EXPECT_EQ(s.lngCompMethod, c.wantMethod) << c.method;
  }
  // None of the odd values, not even an overflowing one, raises a message.
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(TableComp, TextValuesAreCutAt255Characters) {
  TableCompSettings s = Sample(1);
  // 300 characters come back as 255. Text holding =, ;, brackets and a non-ASCII letter comes back
  // unchanged.
  s.strCompKey = QString(300, u'k');
  s.strPrimarySortKey = "a=b;c [d] é";
  WriteTableCompSettings(true, "Db", "T", s);
  const TableCompSettings back = LoadTableCompSettings(true, "Db", "T");
  EXPECT_EQ(back.strCompKey, QString(255, u'k'));
  EXPECT_EQ(back.strPrimarySortKey, "a=b;c [d] é");
}

TEST_F(TableComp, AReadOnlyFileKeepsItsValues) {
  WriteTableCompSettings(true, "Db", "T", Sample(0));
  // Points the store at a folder that does not exist, so the write fails without a message and a
  // load from there reads the default.
  gstrIniTablesComps = TestHome() + "/missing/folder/qvx_tables_comps.ini";
  WriteTableCompSettings(true, "Db", "T", Sample(1));  // ignored failure, no message
  EXPECT_TRUE(boxes_.isEmpty());
  EXPECT_EQ(LoadTableCompSettings(true, "Db", "T").lngCompMethod, 1);  // nothing there: default
  gstrIniTablesComps = TestHome() + "/qvx_tables_comps.ini";
  // With the path restored, the first write's method 0 is still in place.
  EXPECT_EQ(LoadTableCompSettings(true, "Db", "T").lngCompMethod, 0);
}

namespace {

// Reuses the TableComp setup and only groups these tests under their own name.
class NamesWithoutAUtf8Form : public TableComp {};

}  // namespace

// A table named with half of a surrogate pair cannot be stored under its own
// name: saving its settings or its ignored columns says so and changes
// nothing, however often it is tried; a whole pair is stored and found.
TEST_F(NamesWithoutAUtf8Form, AreRefusedWithAMessageAndNeverMultiply) {
  gstrIniIgnoredColsData = TestHome() + QStringLiteral("/qvx_ignored_cols_data.ini");
  // A high surrogate followed by a letter rather than a low surrogate, so the name has no UTF-8
  // form.
  const QString lone = QStringLiteral("Ord") + QChar(0xD800) + QStringLiteral("ers");
  WriteTableCompSettings(true, "Sales", "Orders", Sample(1));
  const QByteArray before = readBytes(gstrIniTablesComps);
  // Three refused writes leave the file byte for byte as it was and give exactly one message each.
  for (int i = 0; i < 3; ++i) WriteTableCompSettings(true, "Sales", lone, Sample(1));
  EXPECT_EQ(readBytes(gstrIniTablesComps), before);
  ASSERT_EQ(boxes_.size(), 3);
  EXPECT_TRUE(boxes_[0].prompt.startsWith("The comparison settings of SRV1.Sales.Ord")) << boxes_[0].prompt.toStdString();

  boxes_.clear();
  qint32 mode = 1;
  // A lone surrogate in the table key and one in a column name are both refused. Each call returns
  // false with its own message.
  EXPECT_FALSE(SaveIgnoredColumns(mode, "SRV1.Sales." + lone, {"Name"}, 1));
  EXPECT_FALSE(SaveIgnoredColumns(mode, "SRV1.Sales.Orders", {lone}, 1));
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_TRUE(boxes_[0].prompt.endsWith(" holds a character that cannot be stored.")) << boxes_[0].prompt.toStdString();
  EXPECT_FALSE(QFile::exists(gstrIniIgnoredColsData));

  // A complete surrogate pair can be encoded, so it is saved and read back both as the table name
  // and as a column.
  const QString pair = QStringLiteral("Ord") + QChar(0xD83D) + QChar(0xDE00);
  ASSERT_TRUE(SaveIgnoredColumns(mode, "SRV1.Sales." + pair, {pair}, 1));
  QStringList read;
  EXPECT_EQ(GetIgnoredColumns(mode, "SRV1.Sales." + pair, read), 1);
  EXPECT_EQ(read, QStringList{pair});
}
