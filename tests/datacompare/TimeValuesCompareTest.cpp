// time, datetime2, datetimeoffset and real values through the data comparison
// on two simulated servers: read by the forward reader, matched by key,
// compared and shown in the grid with every digit.
#include <gtest/gtest.h>

#include "datacompare/RecordCompare.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoForwardReader.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

namespace {

// The key At keeps seven fractional digits. Rows one and two differ only in the seventh, so
// reading the key cut to milliseconds would give them the same key. Row three's key ends at .123.
const char* kSource = R"(CREATE TABLE dbo.Ticks (At datetime2 NOT NULL PRIMARY KEY, T time NULL, Brief datetime2(3) NULL,
  Old datetime NULL, Z datetimeoffset NULL, R real NULL)
GO
INSERT INTO dbo.Ticks VALUES ('2024-02-29 07:08:09.1234567', '07:08:09.1234567', '2024-02-29 07:08:09.123', '2024-02-29 07:08:09.120', '2024-02-29 07:08:09.1234567 +02:00', 3.4E+38)
INSERT INTO dbo.Ticks VALUES ('2024-02-29 07:08:09.1234568', '07:08:09.1234568', '2024-02-29 07:08:09', '2024-02-29 07:08:09', '2024-02-29 07:08:09 +02:00', 0.1)
INSERT INTO dbo.Ticks VALUES ('2024-02-29 07:08:09.123', '07:08:09.5', NULL, NULL, '2024-02-29 07:08:09.5 -08:30', 1)
GO
)";

// The same values; columns of another scale or type where the source has
// datetime2(3) and datetime; row two's time and row three's offset differ.
const char* kTarget = R"(CREATE TABLE dbo.Ticks (At datetime2(7) NOT NULL PRIMARY KEY, T time(7) NULL, Brief datetime2(7) NULL,
  Old datetime2(3) NULL, Z datetimeoffset(7) NULL, R real NULL)
GO
INSERT INTO dbo.Ticks VALUES ('2024-02-29 07:08:09.1230000', '07:08:09.5000000', NULL, NULL, '2024-02-29 07:08:09.5 +08:30', 1)
INSERT INTO dbo.Ticks VALUES ('2024-02-29 07:08:09.1234568', '07:08:09.1234569', '2024-02-29 07:08:09.0000000', '2024-02-29 07:08:09.000', '2024-02-29 07:08:09.0000000 +02:00', 0.1)
INSERT INTO dbo.Ticks VALUES ('2024-02-29 07:08:09.1234567', '07:08:09.1234567', '2024-02-29 07:08:09.1230000', '2024-02-29 07:08:09.120', '2024-02-29 07:08:09.1234567 +02:00', 3.4E+38)
GO
)";

// Adapts an ADO connection and a forward-only reader to the RowSource that CompareRowSources
// reads. The reader is built on *m_cn, and because m_cn is declared first, m_reader is destroyed
// before the connection.
class Reader : public RowSource {
 public:
  Reader(const QString& server, const QString& db) : m_cn(std::make_shared<AdoConnection>()) {
    // Data Source names one of the servers that SetUp created, and Initial Catalog names its
    // database D.
    m_cn->Open(QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=%1;Initial Catalog=%2;"
                              "Integrated Security=SSPI")
                   .arg(server, db));
    // Both sides are read in key order. The target script inserts its rows in the reverse order,
    // so its rows arrive sorted the same way as the source's.
    m_reader = std::make_unique<AdoForwardReader>(*m_cn, QStringLiteral("SELECT * FROM dbo.Ticks ORDER BY At"));
  }
  const QList<AdoColumnInfo>& Columns() const override { return m_reader->Columns(); }
  bool Fetch(QList<QVariant>* row) override { return m_reader->Fetch(row); }

 private:
  AdoConnectionPtr m_cn;
  std::unique_ptr<AdoForwardReader> m_reader;
};

class TimeValuesCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend is installed before the servers exist, and TearDown removes both, so each test
    // starts with fresh servers.
    InstallStandinAdoBackend();
    const char* names[2] = {"S1", "S2"};
    for (int side : {0, 1}) {
      auto srv = StandinServer::create(QLatin1String(names[side]), QStringLiteral("10.50.1600.1"));
      srv->createDatabase(QStringLiteral("D"));
      srv->runScript(QStringLiteral("D"), QString::fromUtf8(side == 0 ? kSource : kTarget));
    }
  }
  void TearDown() override {
    RemoveStandinAdoBackend();
    StandinServer::removeAll();
  }

  QStringList Grid() const {
    QStringList out;
    // Row 0 is skipped. Each cell gets a trailing * when its red bit is set, so an expected line
    // shows which cells differ.
    for (qint32 r = 1; r < grid.Rows(); ++r) {
      const DiffGridRow& row = grid.Row(r);
      QStringList cells;
      for (qsizetype i = 0; i < row.texts.size(); ++i)
        cells << row.texts[i] + (row.redCells.testBit(i) ? QStringLiteral("*") : QString());
      out << cells.join(u'|');
    }
    return out;
  }

  DiffGridModel grid;
};

// Was: time read without its fraction, datetime2 cut to milliseconds (rows 1
// and 2 shared a key), real shown as 3.3999999521443642e+38.
TEST_F(TimeValuesCompare, ValuesDifferOnlyWhereADigitDiffers) {
  Reader source(QStringLiteral("S1"), QStringLiteral("D")), target(QStringLiteral("S2"), QStringLiteral("D"));
  RecordCompareSetup setup;
  // Both sides have three records and match on At.
  setup.lngRecsCount1 = setup.lngRecsCount2 = 3;
  setup.arrKeys1 = setup.arrKeys2 = QStringList{QStringLiteral("At")};
  setup.blnDetailed = true;
  // All three rows match by key despite the target's other scales and types. Only two differ: row
  // two in its time (seventh digit), and row three in its offset sign. The grid lists each
  // differing pair as source line then target line, and leaves out the equal 3.4E+38 row.
  const RecordCompareResult r = CompareRowSources(source, target, setup, &grid, nullptr);
  EXPECT_EQ(r.enmOutcome, DataCompareOutcome::Different);
  EXPECT_EQ(r.lngMatched, 3);
  EXPECT_EQ(r.lngDiffRecsCount, 2);
  // Equal values are equal across scales and against datetime; the offset is part of the value.
  EXPECT_EQ(Grid(), QStringList({
                        "2024-02-29 07:08:09.123|07:08:09.500|NULL|NULL|2024-02-29 07:08:09.500 -08:30*|1",
                        "2024-02-29 07:08:09.123|07:08:09.500|NULL|NULL|2024-02-29 07:08:09.500 +08:30*|1",
                        "2024-02-29 07:08:09.1234568|07:08:09.1234568*|2024-02-29 07:08:09|2024-02-29 07:08:09|"
                        "2024-02-29 07:08:09 +02:00|0.1",
                        "2024-02-29 07:08:09.1234568|07:08:09.1234569*|2024-02-29 07:08:09|2024-02-29 07:08:09|"
                        "2024-02-29 07:08:09 +02:00|0.1",
                    }));
}

TEST_F(TimeValuesCompare, RecordByRecordShowsEveryDigitAndTheSingleValue) {
  // Both readers use S1, so the record-by-record method (0) must find the table identical.
  Reader source(QStringLiteral("S1"), QStringLiteral("D")), target(QStringLiteral("S1"), QStringLiteral("D"));
  RecordCompareSetup setup;
  setup.lngRecsCount1 = setup.lngRecsCount2 = 3;
  setup.enmCompMethod = 0;
  setup.blnDetailed = true;
  EXPECT_EQ(CompareRowSources(source, target, setup, &grid, nullptr).enmOutcome, DataCompareOutcome::Identical);
  Reader again(QStringLiteral("S1"), QStringLiteral("D"));
  QList<QVariant> row;
  QStringList texts;
  while (again.Fetch(&row)) texts << MakeDiffGridRow(0, row, 0).texts.join(u'|');
  EXPECT_EQ(texts, QStringList({"2024-02-29 07:08:09.123|07:08:09.500|NULL|NULL|2024-02-29 07:08:09.500 -08:30|1",
                                "2024-02-29 07:08:09.1234567|07:08:09.1234567|2024-02-29 07:08:09.123|"
                                "2024-02-29 07:08:09.120|2024-02-29 07:08:09.1234567 +02:00|3.4e+38",
                                "2024-02-29 07:08:09.1234568|07:08:09.1234568|2024-02-29 07:08:09|"
                                "2024-02-29 07:08:09|2024-02-29 07:08:09 +02:00|0.1"}));
}

}  // namespace
