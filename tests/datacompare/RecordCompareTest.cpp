// The record comparison on rows held in memory: how keys of mixed forms pair
// (numbers by value, texts without regard to case and trailing blanks, NULL
// only with NULL), which target row a repeated key takes, and which values
// count as equal. A pair differs also when its key values are spelt apart.
#include <gtest/gtest.h>

#include "datacompare/RecordCompare.h"

#include <QByteArray>
#include <QDateTime>

namespace {

class ListSource : public RowSource {
 public:
  ListSource(QList<AdoColumnInfo> columns, QList<QList<QVariant>> rows)
      : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
  const QList<AdoColumnInfo>& Columns() const override { return m_columns; }
  bool Fetch(QList<QVariant>* row) override {
    if (m_next >= m_rows.size()) return false;
    *row = m_rows[m_next++];
    return true;
  }

 private:
  QList<AdoColumnInfo> m_columns;
  QList<QList<QVariant>> m_rows;
  qsizetype m_next = 0;
};

AdoColumnInfo Column(const char* name, DataTypeEnum type) {
  AdoColumnInfo c;
  c.name = QString::fromLatin1(name);
  c.type = type;
  return c;
}

struct Outcome {
  qint32 matched, differing, sourceOnly, targetOnly;
  bool operator==(const Outcome& o) const {
    return matched == o.matched && differing == o.differing && sourceOnly == o.sourceOnly && targetOnly == o.targetOnly;
  }
};
void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "matched " << o.matched << ", differing " << o.differing << ", source only " << o.sourceOnly
      << ", target only " << o.targetOnly;
}

Outcome ComparedByKey(DataTypeEnum keyType, const QList<QList<QVariant>>& source,
                      const QList<QList<QVariant>>& target, DataTypeEnum sourceKeyType = adVarWChar) {
  ListSource s({Column("k", sourceKeyType), Column("v", adVarWChar)}, source);
  ListSource t({Column("K", keyType), Column("v", adVarWChar)}, target);
  RecordCompareSetup setup;
  setup.lngRecsCount1 = qint32(source.size());
  setup.lngRecsCount2 = qint32(target.size());
  setup.arrKeys1 = setup.arrKeys2 = QStringList{QStringLiteral("k")};
  const RecordCompareResult r = CompareRowSources(s, t, setup, nullptr, nullptr);
  EXPECT_EQ(r.enmOutcome, r.lngDiffRecsCount > 0 ? DataCompareOutcome::Different : DataCompareOutcome::Identical);
  return {r.lngMatched, r.lngDiffRecsCount - r.lngSourceOnly - r.lngTargetOnly, r.lngSourceOnly, r.lngTargetOnly};
}

TEST(RecordCompare, KeysPairByTheTargetColumnsTypeWhateverFormTheSourceHandsOver) {
  const QVariant null;
  struct Case {
    const char* name;
    DataTypeEnum keyType;
    QList<QList<QVariant>> source, target;
    Outcome expected;
  };
  const Case cases[] = {
      {"numbers by value", adInteger,
       {{"012", "a"}, {" 7 ", "b"}, {"12.0", "c"}, {"1e1", "d"}, {"-0", "e"}},
       {{12, "a"}, {7, "b"}, {12, "c"}, {10, "d"}, {0, "e"}},
       {4, 4, 1, 1}},
      {"decimals by value, beyond 64 bits too", adNumeric,
       {{"12.50", "a"}, {"123456789012345678901234", "b"}, {"-3", "c"}, {qlonglong(5), "d"}},
       {{"12.5", "a"}, {"0123456789012345678901234.000", "b"}, {"-3.0", "x"}, {"5.00", "d"}},
       {4, 4, 0, 0}},
      {"big integers", adBigInt,
       {{qlonglong(9007199254740993LL), "a"}, {"-9223372036854775808", "b"}},
       {{qlonglong(9007199254740993LL), "a"}, {qlonglong(-9223372036854775807LL - 1), "b"}},
       {2, 0, 0, 0}},
      {"texts without case and trailing blanks", adVarWChar,
       {{"ABC  ", "a"}, {QString::fromUtf8("ÄÖÜ straße"), "b"}, {" x", "c"}, {"Σ", "d"}},
       {{"abc", "a"}, {QString::fromUtf8("äöü STRASSE"), "b"}, {"x", "c"}, {QString::fromUtf8("σ"), "d"}},
       {2, 2, 2, 2}},
      {"only U+0020 is a trailing blank of a key", adVarWChar,
       {{"a\t", "a"}, {QString::fromUtf8("b\u00a0"), "b"}, {"c  ", "c"}},
       {{"a", "a"}, {"b", "b"}, {"c", "c"}},
       {1, 0, 2, 2}},
      {"texts against numbers", adVarWChar,
       {{12, "a"}, {qlonglong(-4), "b"}},
       {{"12", "a"}, {"-4 ", "b"}},
       {2, 0, 0, 0}},
      {"NULL only with NULL, never with the text Null", adVarWChar,
       {{null, "a"}, {"Null", "b"}},
       {{"NULL", "b"}, {null, "a"}},
       {2, 1, 0, 0}},
      {"a repeated key takes the first target row not yet taken", adInteger,
       {{1, "y"}, {1, "x"}, {1, "z"}},
       {{1, "x"}, {2, "q"}, {1, "y"}},
       {2, 2, 1, 1}},
      {"booleans", adBoolean,
       {{"true", "a"}, {0, "b"}, {"maybe", "c"}},
       {{true, "a"}, {false, "b"}, {true, "c"}},
       {2, 2, 1, 1}},
      {"binary against hexadecimal text", adVarBinary,
       {{"0x0aff", "a"}, {"zz", "b"}},
       {{QByteArray("\x0a\xff", 2), "a"}, {QByteArray("zz"), "b"}},
       {1, 1, 1, 1}},
      {"dates and times", adDBTimeStamp,
       {{"2024-02-01 10:00:00", "a"}, {QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC), "b"}},
       {{QDateTime(QDate(2024, 2, 1), QTime(10, 0), Qt::UTC), "a"}, {"20240301", "b"}},
       {2, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ComparedByKey(c.keyType, c.source, c.target), c.expected);
  }
}

// Under a case-sensitive collation of the key column A and a are two rows;
// trailing blanks still do not count.
TEST(RecordCompare, AKeyUnderACaseSensitiveCollationKeepsLetterCase) {
  for (bool cs : {false, true}) {
    SCOPED_TRACE(cs);
    ListSource s({Column("k", adVarWChar), Column("v", adVarWChar)}, {{"A", "1"}, {"b ", "2"}});
    ListSource t({Column("k", adVarWChar), Column("v", adVarWChar)}, {{"a", "1"}, {"b", "2"}});
    RecordCompareSetup setup;
    setup.lngRecsCount1 = setup.lngRecsCount2 = 2;
    setup.arrKeys1 = setup.arrKeys2 = QStringList{QStringLiteral("k")};
    setup.arrKeyCaseSensitive = {cs};
    const RecordCompareResult r = CompareRowSources(s, t, setup, nullptr, nullptr);
    EXPECT_EQ(r.lngMatched, cs ? 1 : 2);
    EXPECT_EQ(r.lngSourceOnly, cs ? 1 : 0);
    EXPECT_EQ(r.lngTargetOnly, cs ? 1 : 0);
  }
}

TEST(RecordCompare, ValuesAreEqualWhenBothAreNullOrTheirTextsMatchBeyondTrailingBlanks) {
  struct Case {
    QVariant a, b;
    bool caseSensitive, equal;
  };
  const Case cases[] = {
      {QVariant(), QVariant(), true, true},
      {QVariant(), "Null", true, false},
      {QVariant(), "NULL", true, false},
      {"abc  ", "abc", true, true},
      {" abc", "abc", true, false},
      {"ABC", "abc", true, false},
      {"ABC", "abc", false, true},
      {12, "12", true, true},
      {12, qlonglong(12), true, true},
      {1.5, "1.5", true, true},
      {true, "True", true, true},
      {QByteArray("\x01", 1), QByteArray("\x01", 1), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.toString().toStdString() + " / " + c.b.toString().toStdString());
    EXPECT_EQ(DataValuesEqual(c.a, c.b, c.caseSensitive), c.equal);
  }
}

}  // namespace
