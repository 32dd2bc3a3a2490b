// Recordset navigation, Find/Filter/Bookmark/Clone and write-back, on SQLite.
#include "AdoTestDb.h"
#include "platform/ado/AdoRowStore.h"

#include <gtest/gtest.h>

namespace {

class AdoRecordsetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto cn = db.Open();
    cn->Execute(QStringLiteral(
        "CREATE TABLE people (id integer PRIMARY KEY, name nvarchar(50), city nvarchar(50), born datetime, "
        "score numeric(10,2), active bit)"));
    const char* rows[] = {
        "1, 'Anna', 'Berlin', '1980-01-02 00:00:00', 10.50, 1",
        "2, 'bob', 'berlin ', '1975-05-06 00:00:00', 7, 0",
        "3, 'Chloe', 'Paris', NULL, NULL, 1",
        "4, 'Dan', NULL, '1990-12-31 23:59:59', 10.5, 0",
        "5, 'Null', 'Oslo', '2000-01-01 00:00:00', -3.25, 1",
    };
    for (const char* r : rows) cn->Execute(QStringLiteral("INSERT INTO people VALUES (%1)").arg(QLatin1String(r)));
  }

  AdoRecordsetPtr People(LockTypeEnum lock = adLockBatchOptimistic) {
    return db.Query(QStringLiteral("SELECT * FROM people ORDER BY id"), lock);
  }

  // ids of the rows the recordset shows, first to last.
  static QList<int> Ids(const AdoRecordsetPtr& rs) {
    QList<int> ids;
    if (rs->IsEOF() && rs->IsBOF()) return ids;
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) ids << rs->Fields(QStringLiteral("id")).Value().toInt();
    return ids;
  }

  QList<int> IdsInTable() { return Ids(db.Query(QStringLiteral("SELECT id FROM people ORDER BY id"))); }

  static qint32 ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const AdoError& e) {
      return e.number;
    }
    return 0;
  }

  AdoTestDb db;
};

}  // namespace

TEST_F(AdoRecordsetTest, FieldsByPositionAndNameWithTheirTypes) {
  auto rs = People();
  EXPECT_EQ(rs->Fields().Count(), 6);
  EXPECT_EQ(rs->Fields(1).Name(), QStringLiteral("name"));
  EXPECT_EQ(rs->Fields(QStringLiteral("NAME")).Value(), QVariant(QStringLiteral("Anna")));
  EXPECT_EQ(rs->Fields(QStringLiteral("id")).Type(), adInteger);
  EXPECT_EQ(rs->Fields(QStringLiteral("born")).Type(), adDBTimeStamp);
  EXPECT_EQ(rs->Fields(QStringLiteral("born")).Value().toDateTime(),
            QDateTime(QDate(1980, 1, 2), QTime(0, 0), Qt::UTC));
  EXPECT_EQ(rs->Fields(QStringLiteral("active")).Value(), QVariant(true));
  EXPECT_EQ(rs->Fields(QStringLiteral("name")).ActualSize(), 4);
  rs->Move(2);
  EXPECT_TRUE(rs->Fields(QStringLiteral("born")).IsNull());
  EXPECT_EQ(rs->Fields(QStringLiteral("born")).ActualSize(), 0);
  EXPECT_EQ(ErrorOf([&] { rs->Fields(QStringLiteral("nope")); }), adErrItemNotFound);
  EXPECT_EQ(ErrorOf([&] { rs->Fields(6); }), adErrItemNotFound);
}

TEST_F(AdoRecordsetTest, NavigationFollowsBofAndEof) {
  auto rs = People();
  EXPECT_EQ(rs->RecordCount(), 5);
  EXPECT_FALSE(rs->IsBOF());
  EXPECT_EQ(rs->AbsolutePosition(), 1);
  rs->MoveLast();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(5));
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(rs->AbsolutePosition(), adPosEOF);
  EXPECT_EQ(ErrorOf([&] { rs->MoveNext(); }), adErrNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { rs->Fields(0).Value(); }), adErrNoCurrentRecord);
  rs->MovePrevious();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(5));
  rs->MoveFirst();
  rs->MovePrevious();
  EXPECT_TRUE(rs->IsBOF());
  EXPECT_FALSE(rs->IsEOF());
  EXPECT_EQ(ErrorOf([&] { rs->MovePrevious(); }), adErrNoCurrentRecord);
  rs->Move(3);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(3));
  rs->Move(-1);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(2));
  rs->Move(10);
  EXPECT_TRUE(rs->IsEOF());
  rs->SetAbsolutePosition(4);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(4));

  auto empty = db.Query(QStringLiteral("SELECT * FROM people WHERE id < 0"));
  EXPECT_TRUE(empty->IsBOF());
  EXPECT_TRUE(empty->IsEOF());
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_EQ(ErrorOf([&] { empty->MoveFirst(); }), adErrNoCurrentRecord);
  EXPECT_EQ(ErrorOf([&] { empty->MoveLast(); }), adErrNoCurrentRecord);
}

TEST_F(AdoRecordsetTest, FindFollowsAdoCriteriaRules) {
  struct Case {
    const char* criteria;
    int from;      // id of the current row before the search
    int expected;  // id found, 0 for EOF
  };
  const Case cases[] = {
      {"name = 'BOB'", 1, 2},                  // text ignores case
      {"city = 'Berlin'", 2, 2},               // trailing blanks ignored, current row included
      {"id = '3'", 1, 3},                      // quoted number against a number column
      {"id = 3", 1, 3},
      {"id > 3", 1, 4},
      {"id > 3", 5, 5},
      {"score = 10.5", 1, 1},                  // 10.50 equals 10.5
      {"score = '10.50'", 2, 4},
      {"score < 0", 1, 5},
      {"name LIKE 'ch*'", 1, 3},
      {"name LIKE '%n'", 1, 4},
      {"name LIKE 'A%A'", 1, 1},
      {"city = NULL", 1, 4},
      {"city <> NULL", 3, 3},
      {"city <> 'Paris'", 3, 5},               // a NULL city matches no comparison
      {"name = 'Null'", 1, 5},                 // the text Null
      {"score = 'Null'", 1, 0},                // not a number: no row
      {"born = #1975-05-06#", 1, 2},
      {"born > #12/31/1989#", 1, 4},
      {"born = '1990-12-31 23:59:59'", 1, 4},
      {"active = True", 2, 3},
      {"active = 0", 1, 2},
      {"[city] = 'Paris'", 1, 3},
      {"name = 'zed'", 1, 0},
  };
  auto rs = People();
  for (const Case& c : cases) {
    rs->SetAbsolutePosition(c.from);
    rs->Find(QLatin1String(c.criteria));
    if (c.expected == 0)
      EXPECT_TRUE(rs->IsEOF()) << c.criteria;
    else
      EXPECT_EQ(rs->IsEOF() ? 0 : rs->Fields(0).Value().toInt(), c.expected) << c.criteria;
  }
  for (const char* bad : {"name = 'x' AND id = 1", "nosuch = 1", "name = bob", "name 'x'", "name = 'open"}) {
    rs->MoveFirst();
    EXPECT_EQ(ErrorOf([&] { rs->Find(QLatin1String(bad)); }), adErrInvalidArgument) << bad;
  }
}

TEST_F(AdoRecordsetTest, FloatsCompareAsFloats) {
  db.Exec(QStringLiteral("CREATE TABLE f (x float)"));
  db.Exec(QStringLiteral("INSERT INTO f VALUES (0.3), (0.1), (1e20)"));
  auto rs = db.Query(QStringLiteral("SELECT x FROM f"));
  for (const char* criteria : {"x = 0.1", "x = '0.1'", "x < 0.2", "x = 1E20"}) {
    rs->MoveFirst();
    rs->Find(QLatin1String(criteria));
    EXPECT_FALSE(rs->IsEOF()) << criteria;
  }
}

TEST_F(AdoRecordsetTest, FindSkipsSearchesBackwardAndStartsAtBookmarks) {
  auto rs = People();
  rs->Find(QStringLiteral("active = 1"), 1);  // skip the current row (1)
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(3));
  rs->MoveLast();
  rs->Find(QStringLiteral("active = 1"), 1, adSearchBackward);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(3));
  rs->Find(QStringLiteral("id > 10"), 0, adSearchBackward);
  EXPECT_TRUE(rs->IsBOF());
  rs->MoveFirst();
  rs->Move(3);
  const QVariant mark = rs->Bookmark();  // id 4
  rs->MoveFirst();
  rs->Find(QStringLiteral("active = 1"), 0, adSearchForward, mark);
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(5));
  rs->Find(QStringLiteral("id = 1"), 0, adSearchForward, int(adBookmarkFirst));
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(1));
}

TEST_F(AdoRecordsetTest, FilterShowsMatchingRows) {
  struct Case {
    QVariant filter;
    QList<int> ids;
  };
  const Case cases[] = {
      {QStringLiteral("city = 'berlin'"), {1, 2}},
      {QStringLiteral("city = 'Berlin' OR score < 0"), {1, 2, 5}},
      {QStringLiteral("active = True AND score > 0"), {1}},
      {QStringLiteral("(city = 'Paris' OR city = 'Oslo') AND active = 1"), {3, 5}},
      {QStringLiteral("city = 'Paris' OR city = 'Oslo' AND active = 0"), {3}},
      {QStringLiteral("id = '2' AND name = 'Bob'"), {2}},
      {QStringLiteral("city = NULL"), {4}},
      {QStringLiteral("born = NULL"), {3}},
      {QStringLiteral("name LIKE '*o*'"), {2, 3}},
      {QStringLiteral("id = 42"), {}},
      {QStringLiteral(""), {1, 2, 3, 4, 5}},
      {int(adFilterNone), {1, 2, 3, 4, 5}},
  };
  auto rs = People();
  for (const Case& c : cases) {
    rs->SetFilter(c.filter);
    EXPECT_EQ(rs->RecordCount(), c.ids.size()) << c.filter.toString().toStdString();
    EXPECT_EQ(Ids(rs), c.ids) << c.filter.toString().toStdString();
  }
  rs->SetFilter(QStringLiteral("city = 'Oslo'"));
  EXPECT_EQ(ErrorOf([&] { rs->SetFilter(QStringLiteral("city = = 'x'")); }), adErrInvalidArgument);
  EXPECT_EQ(Ids(rs), QList<int>{5});  // a refused filter leaves the old one
}

TEST_F(AdoRecordsetTest, ClonesShareRowsButNotPositionOrFilter) {
  auto rs = People();
  rs->SetFilter(QStringLiteral("active = 1"));
  auto clone = rs->Clone();
  EXPECT_EQ(clone->RecordCount(), 5);  // no filter on the clone
  clone->MoveLast();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(1));  // own position

  // Multi-key lookup the comparison uses: filter a clone, take its bookmark.
  rs->SetFilter(int(adFilterNone));
  rs->MoveFirst();
  auto probe = rs->Clone();
  probe->SetFilter(QStringLiteral("city = 'Oslo' AND name = 'Null'"));
  ASSERT_FALSE(probe->IsEOF());
  rs->SetBookmark(probe->Bookmark());
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(5));
  probe->SetFilter(QStringLiteral("city = 'Rome'"));
  EXPECT_TRUE(probe->IsBOF() && probe->IsEOF());
  rs->MoveLast();
  rs->MoveNext();
  EXPECT_TRUE(rs->IsEOF());

  // A deletion through the clone shows in the original.
  auto other = rs->Clone();
  other->Find(QStringLiteral("id = 2"));
  other->Delete();
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(Ids(rs), (QList<int>{1, 3, 4, 5}));
  EXPECT_EQ(ErrorOf([&] { rs->SetBookmark(QStringLiteral("x")); }), adErrInvalidArgument);
}

TEST_F(AdoRecordsetTest, DeletedRowsDisappearFromNavigationInMemory) {
  auto rs = People();
  rs->SetActiveConnection(nullptr);  // disconnected: deletions stay in memory
  rs->Find(QStringLiteral("id = 3"));
  rs->Delete();
  EXPECT_EQ(rs->Status() & adRecDeleted, adRecDeleted);
  EXPECT_EQ(ErrorOf([&] { rs->Fields(0).Value(); }), adoErrDeletedRow);
  rs->MoveNext();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(4));
  rs->MovePrevious();
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(2));
  EXPECT_EQ(Ids(rs), (QList<int>{1, 2, 4, 5}));
  rs->MoveFirst();
  rs->Delete();
  rs->MoveFirst();  // the first remaining row
  EXPECT_EQ(rs->Fields(0).Value(), QVariant(2));
  for (; !rs->IsEOF(); rs->MoveNext()) rs->Delete();
  EXPECT_TRUE(rs->IsBOF() && rs->IsEOF());
  rs->Find(QStringLiteral("id = 1"), 0, adSearchForward, int(adBookmarkFirst));
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_EQ(IdsInTable(), (QList<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(ErrorOf([&] { rs->UpdateBatch(); }), adErrInvalidConnection);
}

TEST_F(AdoRecordsetTest, DisconnectedRecordsetOutlivesItsConnection) {
  auto rs = std::make_shared<AdoRecordset>();
  {
    auto cn = db.Open();
    rs->SetCursorLocation(adUseClient);
    rs->Open(QStringLiteral("SELECT id, name FROM people ORDER BY id"), cn, adOpenStatic, adLockBatchOptimistic);
    rs->SetActiveConnection(nullptr);
    cn->Close();
  }
  EXPECT_EQ(rs->RecordCount(), 5);
  rs->MoveLast();
  EXPECT_EQ(rs->Fields(QStringLiteral("name")).Value(), QVariant(QStringLiteral("Null")));
}

TEST_F(AdoRecordsetTest, UpdateBatchWritesInsertsUpdatesAndDeletes) {
  auto rs = People();
  rs->Find(QStringLiteral("id = 2"));
  rs->Fields(QStringLiteral("name")).SetValue(QStringLiteral("Bobby"));
  rs->Fields(QStringLiteral("score")).SetValue(QVariant());
  rs->Find(QStringLiteral("id = 3"));
  rs->Delete();
  rs->AddNew();
  rs->Fields(QStringLiteral("id")).SetValue(6);
  rs->Fields(QStringLiteral("name")).SetValue(QStringLiteral("Émile ☃"));
  rs->Fields(QStringLiteral("born")).SetValue(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
  rs->Update();
  EXPECT_EQ(rs->Status() & adRecNew, adRecNew);
  EXPECT_EQ(IdsInTable(), (QList<int>{1, 2, 3, 4, 5}));  // nothing written yet

  rs->UpdateBatch();
  EXPECT_EQ(IdsInTable(), (QList<int>{1, 2, 4, 5, 6}));
  auto check = db.Query(QStringLiteral("SELECT name, score FROM people WHERE id = 2"));
  EXPECT_EQ(check->Fields(0).Value(), QVariant(QStringLiteral("Bobby")));
  EXPECT_TRUE(check->Fields(1).IsNull());
  check = db.Query(QStringLiteral("SELECT name, born, city FROM people WHERE id = 6"));
  EXPECT_EQ(check->Fields(0).Value(), QVariant(QStringLiteral("Émile ☃")));
  EXPECT_EQ(check->Fields(1).Value().toDateTime(), QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC));
  EXPECT_TRUE(check->Fields(2).IsNull());
  EXPECT_EQ(rs->Status(), adRecUnmodified);
}

TEST_F(AdoRecordsetTest, RowChangedElsewhereIsAConflictAndOthersStillGoIn) {
  auto rs = People();
  db.Exec(QStringLiteral("DELETE FROM people WHERE id = 2"));
  rs->Find(QStringLiteral("id = 2"));
  rs->Fields(QStringLiteral("name")).SetValue(QStringLiteral("lost"));
  rs->Find(QStringLiteral("id = 4"));
  rs->Fields(QStringLiteral("name")).SetValue(QStringLiteral("Daniel"));
  EXPECT_EQ(ErrorOf([&] { rs->UpdateBatch(); }), adoErrRowNotFound);
  rs->Find(QStringLiteral("id = 2"), 0, adSearchForward, int(adBookmarkFirst));
  EXPECT_EQ(rs->Status() & adRecConcurrencyViolation, adRecConcurrencyViolation);
  EXPECT_EQ(db.Query(QStringLiteral("SELECT name FROM people WHERE id = 4"))->Fields(0).Value(),
            QVariant(QStringLiteral("Daniel")));
}

TEST_F(AdoRecordsetTest, TableOpenedByNameWritesAtOnce) {
  auto cn = db.Open();
  auto rs = std::make_shared<AdoRecordset>();
  rs->Open(QStringLiteral("[people]"), cn, adOpenKeyset, adLockOptimistic, adCmdTable);
  rs->AddNew();
  const QVariantList values = {7, QStringLiteral("Gus"), QStringLiteral("Rome"), QVariant(), QStringLiteral("1.25"), false};
  for (int i = 0; i < rs->Fields().Count(); ++i) rs->Fields(i).SetValue(values[i]);
  rs->Update();
  EXPECT_EQ(IdsInTable(), (QList<int>{1, 2, 3, 4, 5, 7}));
  EXPECT_EQ(rs->RecordCount(), 6);  // the new row once, not twice
  EXPECT_EQ(Ids(rs), (QList<int>{1, 2, 3, 4, 5, 7}));

  rs->Find(QStringLiteral("id = 1"), 0, adSearchForward, int(adBookmarkFirst));
  rs->Delete();
  EXPECT_EQ(IdsInTable(), (QList<int>{2, 3, 4, 5, 7}));
  rs->Find(QStringLiteral("id = 5"), 0, adSearchForward, int(adBookmarkFirst));
  rs->Fields(QStringLiteral("city")).SetValue(QStringLiteral("Bergen"));
  rs->MoveFirst();  // moving off an edited row updates it
  EXPECT_EQ(db.Query(QStringLiteral("SELECT city FROM people WHERE id = 5"))->Fields(0).Value(),
            QVariant(QStringLiteral("Bergen")));
}

TEST_F(AdoRecordsetTest, CancelUpdateAndCancelBatchRestore) {
  auto rs = People();
  rs->Fields(QStringLiteral("name")).SetValue(QStringLiteral("changed"));
  rs->CancelUpdate();
  EXPECT_EQ(rs->Fields(QStringLiteral("name")).Value(), QVariant(QStringLiteral("Anna")));
  rs->AddNew();
  rs->Fields(0).SetValue(9);
  rs->CancelUpdate();
  EXPECT_EQ(rs->RecordCount(), 5);
  rs->MoveLast();
  rs->Fields(QStringLiteral("name")).SetValue(QStringLiteral("x"));
  rs->Update();
  rs->MoveFirst();
  rs->Delete();
  rs->CancelBatch();
  EXPECT_EQ(Ids(rs), (QList<int>{1, 2, 3, 4, 5}));
  rs->MoveLast();
  EXPECT_EQ(rs->Fields(QStringLiteral("name")).Value(), QVariant(QStringLiteral("Null")));
  rs->UpdateBatch();
  EXPECT_EQ(db.Query(QStringLiteral("SELECT name FROM people WHERE id = 5"))->Fields(0).Value(),
            QVariant(QStringLiteral("Null")));
}

TEST_F(AdoRecordsetTest, TableWithoutKeyIsFoundByAllOriginalValues) {
  db.Exec(QStringLiteral("CREATE TABLE loose (a integer, b nvarchar(10), c ntext)"));
  db.Exec(QStringLiteral("INSERT INTO loose VALUES (1, 'x', 'long'), (2, NULL, 'long')"));
  auto rs = db.Query(QStringLiteral("SELECT * FROM loose ORDER BY a"));
  rs->MoveLast();
  rs->Fields(QStringLiteral("c")).SetValue(QStringLiteral("changed"));
  rs->UpdateBatch();
  auto check = db.Query(QStringLiteral("SELECT c FROM loose ORDER BY a"));
  EXPECT_EQ(check->Fields(0).Value(), QVariant(QStringLiteral("long")));
  check->MoveNext();
  EXPECT_EQ(check->Fields(0).Value(), QVariant(QStringLiteral("changed")));
}

TEST_F(AdoRecordsetTest, ReadOnlyAndJoinedRecordsetsRefuseChanges) {
  auto ro = People(adLockReadOnly);
  EXPECT_EQ(ErrorOf([&] { ro->Fields(1).SetValue(QStringLiteral("x")); }), adErrFeatureNotAvailable);
  auto joined = db.Query(QStringLiteral("SELECT p.id, q.name FROM people p JOIN people q ON q.id = p.id + 1"));
  joined->Fields(1).SetValue(QStringLiteral("x"));
  EXPECT_EQ(ErrorOf([&] { joined->UpdateBatch(); }), adoErrFail);
}

TEST(AdoSourceTable, FindsTheOneTableOfASelect) {
  struct Case {
    const char* sql;
    QStringList parts;
  };
  const Case cases[] = {
      {"SELECT * FROM [Orders] WHERE id = 1", {"Orders"}},
      {"select a, b from dbo.Orders o where x = 1", {"dbo", "Orders"}},
      {"SELECT * FROM [Sales].[dbo].[Order Details]", {"Sales", "dbo", "Order Details"}},
      {"SELECT x FROM t WITH (NOLOCK) ORDER BY x", {"t"}},
      {"SELECT 'FROM x' AS s, (SELECT 1 FROM y) AS n FROM z", {"z"}},
      {"SELECT * FROM [we]]ird]", {"we]ird"}},
      {"SELECT * FROM a JOIN b ON a.id = b.id", {}},
      {"SELECT * FROM a, b", {}},
      {"SELECT * FROM (SELECT 1 AS x) t", {}},
      {"SELECT * FROM t UNION SELECT * FROM u", {}},
      {"SELECT * INTO t2 FROM t", {}},
      {"UPDATE t SET a = 1", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AdoSingleSourceTable(QLatin1String(c.sql)), c.parts) << c.sql;
}
