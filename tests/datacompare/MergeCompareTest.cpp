// The comparison by key as the rows come (both sides in key order) against
// the in-memory comparison of the same rows: generated tables of every key
// type the program can order, with repeated keys, rows on one side only, NULL
// keys and differing values, must give the same counts, grid and kept
// differences. A side out of order switches to the in-memory method.
#include <gtest/gtest.h>

#include "SameComparison.h"
#include "datacompare/DataChangeSet.h"
#include "datacompare/DiffGrid.h"
#include "datacompare/MergeCompare.h"
#include "datacompare/RecordCompare.h"
#include "datacompare/modDataCompareGlobals.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>

namespace {

// Rows held in memory. Restartable: the comparison may merge; plain: it cannot
// read again and compares in memory. Every fetch goes into the shared log.
class ListSource : public RestartableRowSource {
 public:
  ListSource(QList<AdoColumnInfo> columns, QList<QList<QVariant>> rows, char side, QString* log)
      : m_columns(std::move(columns)), m_rows(std::move(rows)), m_side(side), m_log(log) {}
  const QList<AdoColumnInfo>& Columns() const override { return m_columns; }
  bool Fetch(QList<QVariant>* row) override {
    if (m_log) *m_log += QLatin1Char(m_side);
    if (m_next >= m_rows.size()) return false;
    *row = m_rows[m_next++];
    return true;
  }
  bool Restart() override {
    ++restarts;
    m_next = 0;
    return true;
  }
  int restarts = 0;

 private:
  QList<AdoColumnInfo> m_columns;
  QList<QList<QVariant>> m_rows;
  char m_side;
  QString* m_log;
  qsizetype m_next = 0;
};

// The same rows behind a source that cannot be read again.
class PlainSource : public RowSource {
 public:
  explicit PlainSource(ListSource& rows) : m_rows(rows) {}
  const QList<AdoColumnInfo>& Columns() const override { return m_rows.Columns(); }
  bool Fetch(QList<QVariant>* row) override { return m_rows.Fetch(row); }

 private:
  ListSource& m_rows;
};

AdoColumnInfo Column(const QString& name, DataTypeEnum type, const char* typeName = "") {
  AdoColumnInfo c;
  c.name = name;
  c.type = type;
  c.typeName = QString::fromLatin1(typeName);
  return c;
}

// One key column: its type, collation, a value maker and SQL Server's order.
struct KeyType {
  const char* name;
  DataTypeEnum type;
  const char* typeName;
  const char* collation;
  std::function<QVariant(QRandomGenerator&)> make;
  std::function<int(const QVariant&, const QVariant&)> order;  // non-NULL values
};

int Sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

QString Guid(QRandomGenerator& g) {
  QString hex;
  for (int i = 0; i < 16; ++i) hex += QStringLiteral("%1").arg(int(g.bounded(3) == 0 ? 0 : g.bounded(256)), 2, 16, QChar(u'0'));
  hex = hex.toUpper();
  return u'{' + hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) + u'-' +
         hex.mid(20) + u'}';
}

QString Bin2Text(QRandomGenerator& g) {
  static const QString alphabet = QString::fromUtf8("aAbB Zz\u00e9\u0130\uff21") + QString::fromUcs4(U"\U0001F600");
  QString s;
  const int n = 1 + g.bounded(3);
  for (int i = 0; i < n; ++i) {
    const qsizetype at = g.bounded(alphabet.size());
    s += alphabet[at].isHighSurrogate() || alphabet[at].isLowSurrogate() ? QString::fromUcs4(U"\U0001F600")
                                                                          : QString(alphabet[at]);
  }
  return s;
}

QString TrimmedBlanks(QString s) {
  while (s.endsWith(u' ')) s.chop(1);
  return s;
}

const QList<KeyType>& KeyTypes() {
  static const QList<KeyType> types = {
      {"int", adInteger, "int", "", [](QRandomGenerator& g) { return QVariant(int(g.bounded(-200, 200))); },
       [](const QVariant& a, const QVariant& b) { return Sign(a.toInt() - b.toInt()); }},
      {"bigint", adBigInt, "bigint", "",
       [](QRandomGenerator& g) { return QVariant(qlonglong(g.bounded(-200, 200)) * 100000000000LL); },
       [](const QVariant& a, const QVariant& b) { return Sign(double(a.toLongLong() - b.toLongLong())); }},
      {"decimal", adNumeric, "decimal", "",
       [](QRandomGenerator& g) { return QVariant(QString::number(g.bounded(-2000, 2000) / 100.0, 'f', 2)); },
       [](const QVariant& a, const QVariant& b) { return Sign(a.toString().toDouble() - b.toString().toDouble()); }},
      {"money", adCurrency, "money", "",
       [](QRandomGenerator& g) { return QVariant(QString::number(g.bounded(-2000, 2000) / 10.0, 'f', 4)); },
       [](const QVariant& a, const QVariant& b) { return Sign(a.toString().toDouble() - b.toString().toDouble()); }},
      {"float", adDouble, "float", "", [](QRandomGenerator& g) { return QVariant(g.bounded(-300, 300) / 8.0); },
       [](const QVariant& a, const QVariant& b) { return Sign(a.toDouble() - b.toDouble()); }},
      {"bit", adBoolean, "bit", "", [](QRandomGenerator& g) { return QVariant(g.bounded(2) == 1); },
       [](const QVariant& a, const QVariant& b) { return int(a.toBool()) - int(b.toBool()); }},
      {"datetime", adDBTimeStamp, "datetime", "",
       [](QRandomGenerator& g) {
         return QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).addSecs(g.bounded(300) * 3600 - 7));
       },
       [](const QVariant& a, const QVariant& b) {
         return Sign(double(a.toDateTime().toMSecsSinceEpoch() - b.toDateTime().toMSecsSinceEpoch()));
       }},
      {"date", adDBDate, "date", "", [](QRandomGenerator& g) { return QVariant(QDate(2020, 2, 1).addDays(g.bounded(300))); },
       [](const QVariant& a, const QVariant& b) { return Sign(double(a.toDate().toJulianDay() - b.toDate().toJulianDay())); }},
      {"time", adDBTime, "time", "", [](QRandomGenerator& g) { return QVariant(QTime(0, 0).addSecs(g.bounded(86400))); },
       [](const QVariant& a, const QVariant& b) { return Sign(a.toTime().msecsSinceStartOfDay() - b.toTime().msecsSinceStartOfDay()); }},
      {"datetime2 as text", adVarWChar, "datetime2", "",
       [](QRandomGenerator& g) {
         return QVariant(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC)
                             .addSecs(g.bounded(300) * 977)
                             .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) + QStringLiteral("4567"));
       },
       [](const QVariant& a, const QVariant& b) { return Sign(a.toString().compare(b.toString())); }},
      {"varbinary", adVarBinary, "varbinary", "",
       [](QRandomGenerator& g) {
         QByteArray b;
         const int n = 1 + g.bounded(3);
         for (int i = 0; i < n; ++i) b += char(g.bounded(1, 4) * 0x41);
         if (g.bounded(4) == 0) b += QByteArray(1 + g.bounded(2), '\0');  // the same key padded
         return QVariant(b);
       },
       [](const QVariant& a, const QVariant& b) { return CompareBinaryKeys(a.toByteArray(), b.toByteArray()); }},
      {"uniqueidentifier", adGUID, "uniqueidentifier", "", [](QRandomGenerator& g) { return QVariant(Guid(g)); },
       [](const QVariant& a, const QVariant& b) {
         bool ok = false;
         return CompareGuidTexts(a.toString(), b.toString(), &ok);
       }},
      {"nvarchar _BIN2", adVarWChar, "nvarchar", "Latin1_General_100_BIN2",
       [](QRandomGenerator& g) { return QVariant(Bin2Text(g)); },
       [](const QVariant& a, const QVariant& b) {
         return CompareCodePoints(TrimmedBlanks(a.toString()), TrimmedBlanks(b.toString()));
       }},
  };
  return types;
}

using Rows = QList<QList<QVariant>>;

// A pair of tables keyed by the given key columns (then "v", "w"): each key
// of a pool is on either side zero to three times, some with NULL parts;
// values differ now and then. Rows are sorted by the key in SQL Server's order.
void Generate(const QList<KeyType>& key, quint32 seed, Rows& source, Rows& target) {
  QRandomGenerator g(seed);
  QList<QList<QVariant>> pool;
  for (int i = 0; i < 120; ++i) {
    QList<QVariant> k;
    for (const KeyType& t : key) k << (g.bounded(25) == 0 ? QVariant() : t.make(g));
    pool << k;
  }
  auto multiplicity = [&] {
    const int r = g.bounded(20);
    return r < 3 ? 0 : (r < 17 ? 1 : (r < 19 ? 2 : 3));
  };
  for (const QList<QVariant>& k : pool) {
    for (int side = 0; side < 2; ++side) {
      const int n = multiplicity();
      for (int i = 0; i < n; ++i) {
        QList<QVariant> row = k;
        row << (g.bounded(8) == 0 ? QVariant() : QVariant(QStringLiteral("v%1").arg(g.bounded(3))));
        row << QVariant(int(g.bounded(2)));
        (side == 0 ? source : target) << row;
      }
    }
  }
  auto less = [&](const QList<QVariant>& a, const QList<QVariant>& b) {
    for (qsizetype k = 0; k < key.size(); ++k) {
      const bool na = a[k].isNull(), nb = b[k].isNull();
      if (na || nb) {
        if (na != nb) return na;
        continue;
      }
      const int c = key[k].order(a[k], b[k]);
      if (c != 0) return c < 0;
    }
    return false;
  };
  std::stable_sort(source.begin(), source.end(), less);
  std::stable_sort(target.begin(), target.end(), less);
}

struct Outcome {
  RecordCompareResult result;
  DiffGridModel grid;
  DataChangeSet changes;
  QString log;
  int restarts = 0;
};

void Compare(const QList<KeyType>& key, const Rows& source, const Rows& target, bool merge, bool orphaned,
             qint64 byteLimit, Outcome& run) {
  QList<AdoColumnInfo> sc, tc;
  RecordCompareSetup setup;
  for (qsizetype k = 0; k < key.size(); ++k) {
    const QString name = QStringLiteral("k%1").arg(k);
    sc << Column(name, key[k].type, key[k].typeName);
    tc << Column(name.toUpper(), key[k].type, key[k].typeName);
    setup.arrKeys1 << name;
    setup.arrKeys2 << name.toUpper();
    const QString collation = QString::fromLatin1(key[k].collation);
    setup.arrKeyCollations << collation;
    setup.arrKeyCaseSensitive << collation.contains(QLatin1String("_BIN"));
    setup.arrKeyBinary << collation.contains(QLatin1String("_BIN"));
  }
  for (const char* c : {"v", "w"}) {
    sc << Column(QString::fromLatin1(c), c[0] == 'v' ? adVarWChar : adInteger);
    tc << Column(QString::fromLatin1(c), c[0] == 'v' ? adVarWChar : adInteger);
  }
  ListSource s(sc, source, 'S', &run.log), t(tc, target, 'T', &run.log);
  PlainSource ps(s), pt(t);
  setup.lngRecsCount1 = qint32(source.size());
  setup.lngRecsCount2 = qint32(target.size());
  setup.blnDetailed = true;
  setup.lngMaxRowsInDiffTable = 40;
  setup.blnOrphanedRecsSearch = orphaned;
  run.changes.SetByteLimit(byteLimit);
  setup.pChanges = &run.changes;
  run.grid.LoadData(DiffGridHeader());
  run.result = merge ? CompareRowSources(s, t, setup, &run.grid, nullptr)
                     : CompareRowSources(ps, pt, setup, &run.grid, nullptr);
  run.restarts = s.restarts + t.restarts;
}

// Every figure, grid row and kept difference of the two runs alike.
void ExpectSameResults(const Outcome& a, const Outcome& b) {
  ExpectSameComparison(a.result, a.grid, a.changes, b.result, b.grid, b.changes);
}

// Target rows fetched before the first source row: the in-memory method reads
// the whole target first, the merge takes a row from each side.
qsizetype TargetRowsFirst(const QString& log) { return log.indexOf(u'S') < 0 ? log.size() : log.indexOf(u'S'); }

TEST(MergeCompare, EveryOrderableKeyTypeGivesTheInMemoryResultsAsTheRowsCome) {
  const QList<KeyType>& types = KeyTypes();
  QList<QList<KeyType>> keys;
  for (const KeyType& t : types) keys << QList<KeyType>{t};
  keys << QList<KeyType>{types[0], types[12], types[7]} << QList<KeyType>{types[5], types[11]};
  quint32 seed = 1;
  for (const QList<KeyType>& key : keys) {
    QString name;
    for (const KeyType& t : key) name += QString::fromLatin1(t.name) + u' ';
    for (bool orphaned : {false, true}) {
      for (qint64 limit : {DataChangeSet::kDefaultByteLimit, qint64(6000)}) {
        SCOPED_TRACE(name.toStdString() + (orphaned ? "orphaned search " : "") + std::to_string(limit));
        Rows source, target;
        Generate(key, ++seed, source, target);
        Outcome merged, inMemory;
        Compare(key, source, target, true, orphaned, limit, merged);
        Compare(key, source, target, false, orphaned, limit, inMemory);
        EXPECT_EQ(merged.result.enmOutcome, DataCompareOutcome::Different);
        EXPECT_EQ(merged.restarts, 0);
        EXPECT_EQ(TargetRowsFirst(merged.log), 0);
        EXPECT_GT(TargetRowsFirst(inMemory.log), target.size());
        ExpectSameResults(merged, inMemory);
      }
    }
  }
}

TEST(MergeCompare, ARowOutOfOrderSwitchesToTheInMemoryMethodWithTheSameResults) {
  const QList<KeyType> key{KeyTypes()[0]};
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side == 0 ? "source out of order" : "target out of order");
    Rows source, target;
    Generate(key, 77, source, target);
    Rows& turned = side == 0 ? source : target;
    // Two rows of different keys past the middle change places.
    qsizetype at = turned.size() / 2;
    while (at + 1 < turned.size() && turned[at][0] == turned[at + 1][0]) ++at;
    std::swap(turned[at], turned[at + 1]);
    Outcome merged, inMemory;
    Compare(key, source, target, true, false, DataChangeSet::kDefaultByteLimit, merged);
    Compare(key, source, target, false, false, DataChangeSet::kDefaultByteLimit, inMemory);
    EXPECT_EQ(merged.restarts, 2);
    ExpectSameResults(merged, inMemory);
  }
}

TEST(MergeCompare, KeysWhoseServerOrderIsUnknownAreComparedInMemory) {
  const KeyType linguistic{"nvarchar _CI_AS", adVarWChar, "nvarchar", "Latin1_General_CI_AS",
                           [](QRandomGenerator& g) { return QVariant(Bin2Text(g)); }, nullptr};
  Rows source{{"a", "v", 1}, {"B", "v", 1}}, target{{"b", "v", 1}, {"A", "w", 1}};
  Outcome run;
  Compare({linguistic}, source, target, true, false, DataChangeSet::kDefaultByteLimit, run);
  EXPECT_GT(TargetRowsFirst(run.log), target.size());
  EXPECT_EQ(run.result.lngMatched, 2);
  EXPECT_EQ(run.result.lngDiffRecsCount, 2);  // letter case of the key values counts as a value
}

TEST(MergeCompare, KeyOrdersAreSqlServers) {
  struct Case {
    const char* name;
    int got, expected;
  };
  bool ok = false;
  const auto guid = [&ok](const char* a, const char* b) {
    return CompareGuidTexts(QString::fromLatin1(a), QString::fromLatin1(b), &ok);
  };
  const Case cases[] = {
      {"binary pads with 0x00", CompareBinaryKeys("\x01", QByteArrayView("\x01\x00", 2)), 0},
      {"binary: a shorter prefix first", CompareBinaryKeys("\x01", "\x01\x01"), -1},
      {"binary: bytes unsigned", CompareBinaryKeys("\x80", "\x7f\xff"), 1},
      {"code points: past U+FFFF after U+FFFD", CompareCodePoints(QString::fromUcs4(U"\U0001F600"), u"\uFFFD"), 1},
      {"code points: capitals first", CompareCodePoints(u"Z", u"a"), -1},
      {"uniqueidentifier: last six bytes first", guid("{00000000-0000-0000-0000-000000000001}",
                                                      "{FF000000-0000-0000-0000-000000000000}"), 1},
      {"uniqueidentifier: then bytes 8-9", guid("00000000-0000-0000-0100-000000000000",
                                                "00000000-0000-0001-0000-000000000000"), 1},
      {"uniqueidentifier: then bytes 6-7, low byte first", guid("00000000-0000-0100-0000-000000000000",
                                                                "00000000-0000-0001-0000-000000000000"), -1},
      {"uniqueidentifier: letter case", guid("{6f9619ff-8b86-d011-b42d-00c04fc964ff}",
                                             "6F9619FF-8B86-D011-B42D-00C04FC964FF"), 0},
      {"decimals: negative", CompareCanonicalDecimals(u"-12.5", u"-3"), -1},
      {"decimals: longer integer part", CompareCanonicalDecimals(u"10", u"9.99"), 1},
      {"decimals: fraction", CompareCanonicalDecimals(u"0.5", u"0.55"), -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
  EXPECT_FALSE((CompareGuidTexts(u"{not a guid}", u"{00000000-0000-0000-0000-000000000000}", &ok), ok));
}

}  // namespace
