// The rows a TOP (n), TOP (p) PERCENT or OFFSET ... FETCH takes where SQL
// Server does not settle them: "TOP (Transact-SQL)" returns "the first n
// number of rows in an undefined order" without ORDER BY; "SELECT - ORDER BY
// Clause (Transact-SQL)" has stable pages only where "The ORDER BY clause
// contains a column or combination of columns that are guaranteed to be
// unique". Where rows tied under the ORDER BY straddle a cut (or, without
// ORDER BY, rows are left out) and those rows differ in what the query
// returns, byte for byte, the stand-in refuses; where they are alike, any
// pick answers the same. A case runs after the ones before it; its answer is
// every result's rows, "number message" of an error, or "50000 (reason)".
#include <algorithm>
#include <random>

#include "AnswerTableTest.h"

namespace {

const char* kTieRefusal = "50000 (a TOP taking some of the rows tied under its ORDER BY, which differ)";
const char* kUnorderedRefusal = "50000 (a TOP without ORDER BY taking some of rows that differ)";
const char* kPageRefusal = "50000 (an OFFSET or FETCH taking some of the rows tied under its ORDER BY, which differ)";

class TopTies : public AnswerTableTest {
protected:
  TopTies() : AnswerTableTest(RowsWritten::EveryResult, RefusalWritten::Reason) {}
  void SetUp() override {
    Open(QStringLiteral("TIES"), QStringLiteral("16.0.1000.6"));
    // Ordered by Grp: the NULLs (1-2, alike), 1 (3), 2 (4-5, Names alike), 3
    // (6-7, Names of two spellings), 4 (8-9, 'd' and 'd '), 5 (10-11, Notes differ).
    session->execute(QStringLiteral(
        "CREATE TABLE dbo.S (Id int PRIMARY KEY, Grp int, Name varchar(10) COLLATE SQL_Latin1_General_CP1_CI_AS, "
        "Note varchar(10)); "
        "INSERT dbo.S VALUES (1, 1, 'A', 'x'), (2, 2, 'b', 'x'), (3, 2, 'b', 'x'), (4, 3, 'c', 'x'), "
        "(5, 3, 'C', 'x'), (6, 4, 'd', 'x'), (7, 4, 'd ', 'x'), (8, 5, 'e', 'x'), (9, 5, 'e', 'y'), "
        "(10, NULL, 'g', 'x'), (11, NULL, 'g', 'x')"));
  }
};

// A cut through tied rows: refused where their returned values differ, even
// as spellings a _CI_ collation or trailing blanks hold equal; answered where
// they are alike, and where the ties fall wholly on one side of the cut.
TEST_F(TopTies, TiedRowsAtTheCut) {
  expectAnswers({
      {"SELECT TOP 4 Name FROM S ORDER BY Grp", "g,g,A,b"},
      {"SELECT TOP 4 Id FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 6 Name FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 8 Name FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 3 Name, Note FROM S ORDER BY Grp", "g|x,g|x,A|x"},
      {"SELECT SUM(Id) FROM (SELECT TOP 5 Id FROM S ORDER BY Grp) d", "27"},
      {"SELECT TOP 1 Name FROM S ORDER BY Grp", "g"},
      {"SELECT TOP 1 Id FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 4 Id FROM S ORDER BY Grp, Id", "10,11,1,2"},
      {"SELECT TOP 1 Note FROM S ORDER BY Grp DESC", kTieRefusal},
      {"SELECT TOP 1 Name FROM S ORDER BY Grp DESC", "e"},
      {"SELECT TOP 0 Id FROM S ORDER BY Grp", ""},
      {"SELECT TOP 1 Name FROM S WHERE Grp = 3 ORDER BY Name", kTieRefusal},
      {"SELECT TOP 1 Name FROM S WHERE Grp = 3 ORDER BY Name COLLATE Latin1_General_CS_AS", "c"},
      {"SELECT TOP 1 Name FROM S WHERE Grp = 4 ORDER BY Name", kTieRefusal},
      {"SELECT TOP 1 Grp, COUNT(*) FROM S GROUP BY Grp ORDER BY COUNT(*) DESC", kTieRefusal},
      {"SELECT TOP 1 Grp, COUNT(*) FROM S GROUP BY Grp ORDER BY COUNT(*), Grp", "1|1"},
      {"DECLARE @n int = 5 SELECT TOP (@n) Name FROM S ORDER BY Grp", "g,g,A,b,b"},
      {"SELECT TOP 1 * FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 1 S.* FROM S ORDER BY Grp DESC, Note", "8|5|e|x"},
      // The catalog's rows keep their id order here, as every unordered read of them.
      {"SELECT TOP 1 name FROM sys.databases", "master"},
      {"SELECT TOP 1 name FROM sys.databases ORDER BY state", kTieRefusal},
  });
  expectAnswer(QStringLiteral("SELECT TOP (?) Name FROM S WHERE Grp > ? ORDER BY Grp"), "b,b,c,C", "markers",
               {4, 1});
  expectAnswer(QStringLiteral("SELECT TOP (?) Name FROM S WHERE Grp > ? ORDER BY Grp"), kTieRefusal,
               "markers at a cut", {3, 1});
}

// TOP (p) PERCENT cuts after p% of the rows, rounded up; WITH TIES takes the
// tied rows whole.
TEST_F(TopTies, PercentAndWithTies) {
  expectAnswers({
      {"SELECT TOP 30 PERCENT Name FROM S ORDER BY Grp", "g,g,A,b"},  // 3.3 rows: 4
      {"SELECT TOP 30 PERCENT Id FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 100 PERCENT Id FROM S ORDER BY Grp, Id", "10,11,1,2,3,4,5,6,7,8,9"},
      {"SELECT TOP 4 WITH TIES Id FROM S ORDER BY Grp, Name", "10,11,1,2,3"},
  });
}

// OFFSET cuts after its rows too: each edge of the page is checked.
TEST_F(TopTies, PageEdges) {
  expectAnswers({
      {"SELECT Name FROM S ORDER BY Grp OFFSET 3 ROWS FETCH NEXT 2 ROWS ONLY", "b,b"},
      {"SELECT SUM(Id) FROM (SELECT Id FROM S ORDER BY Grp OFFSET 3 ROWS FETCH NEXT 2 ROWS ONLY) d", "5"},
      {"SELECT Name FROM S ORDER BY Grp OFFSET 4 ROWS FETCH NEXT 1 ROW ONLY", "b"},
      {"SELECT Name FROM S ORDER BY Grp OFFSET 4 ROWS FETCH NEXT 2 ROWS ONLY", kPageRefusal},
      {"SELECT Id FROM S ORDER BY Grp OFFSET 4 ROWS", kPageRefusal},
      {"SELECT Id FROM S ORDER BY Grp, Id OFFSET 4 ROWS FETCH NEXT 2 ROWS ONLY", "3,4"},
      {"SELECT Note FROM S ORDER BY Grp OFFSET 9 ROWS", "x,y"},
      {"SELECT Note FROM S ORDER BY Grp OFFSET 10 ROWS", kPageRefusal},
      {"SELECT Name FROM S ORDER BY Grp OFFSET 10 ROWS", "e"},
  });
  expectAnswer(QStringLiteral("SELECT Id FROM S ORDER BY Grp OFFSET ? ROWS FETCH NEXT ? ROWS ONLY"), kPageRefusal,
               "markers", {1, 2});
}

// Without ORDER BY any rows may come: refused where some are left out and
// they differ; answered where none are left out or all are alike.
TEST_F(TopTies, NoOrderBy) {
  expectAnswers({
      {"SELECT COUNT(*) FROM (SELECT TOP 20 Id FROM S) d", "11"},
      {"SELECT TOP 3 Id FROM S WHERE Grp IN (1, 2) ORDER BY Id", "1,2,3"},
      {"SELECT SUM(Id) FROM (SELECT TOP 3 Id FROM S WHERE Grp IN (1, 2)) d", "6"},
      {"SELECT TOP 2 Id FROM S WHERE Grp IN (1, 2)", kUnorderedRefusal},
      {"SELECT TOP 2 Note FROM S WHERE Grp IN (1, 2)", "x,x"},
      {"SELECT TOP 1 1 FROM S", "1"},
      {"SELECT COUNT(*) FROM (SELECT DISTINCT TOP 2 Note FROM S) d", "2"},
      {"SELECT DISTINCT TOP 1 Note FROM S", kUnorderedRefusal},
  });
}

// DISTINCT and UNION, EXCEPT and INTERSECT give distinct rows: ordered by
// every column none tie; ordered by fewer, the distinct rows are ranked.
TEST_F(TopTies, DistinctRows) {
  expectAnswers({
      {"SELECT DISTINCT TOP 2 Grp FROM S ORDER BY Grp", "NULL,1"},
      {"SELECT DISTINCT TOP 2 Grp, Note FROM S ORDER BY Grp", "NULL|x,1|x"},
      {"SELECT DISTINCT TOP 6 Grp, Note FROM S ORDER BY Grp", kTieRefusal},
      {"SELECT DISTINCT TOP 7 Grp, Note FROM S ORDER BY Grp", "NULL|x,1|x,2|x,3|x,4|x,5|x,5|y"},
      {"SELECT DISTINCT TOP 2 Grp, (SELECT MAX(Id) FROM S) FROM S ORDER BY Grp", "NULL|11,1|11"},
      {"SELECT DISTINCT TOP 1 Note, COUNT(*) FROM S GROUP BY Note ORDER BY Note",
       "50000 (SELECT DISTINCT of grouped rows with TOP or OFFSET, ordered by fewer than its items)"},
      {"SELECT Grp FROM S UNION SELECT 0 ORDER BY 1 OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY", "0,1"},
      {"SELECT Grp FROM S UNION ALL SELECT 0 ORDER BY 1 OFFSET 1 ROWS FETCH NEXT 2 ROWS ONLY",
       "50000 (OFFSET ... FETCH over UNION ALL, or over a set operation ordered by fewer than its columns)"},
      {"SELECT TOP 1 Grp FROM S UNION ALL SELECT 0", "50000 (TOP in a query of UNION, EXCEPT or INTERSECT)"},
  });
}

// Wherever the rows go on: a correlated subquery (checked for each outer
// row), an IN list, a variable, an INSERT, a view, a common table
// expression. EXISTS only asks whether there are rows.
TEST_F(TopTies, WhereTheRowsGo) {
  expectAnswers({
      {"SELECT o.Id, (SELECT TOP 1 i.Name FROM S i WHERE i.Grp = o.Grp) FROM S o WHERE o.Id IN (2, 3) ORDER BY o.Id",
       "2|b,3|b"},
      {"SELECT o.Id, (SELECT TOP 1 i.Name FROM S i WHERE i.Grp = o.Grp ORDER BY i.Id DESC) FROM S o WHERE o.Id = 4",
       "4|C"},
      {"SELECT o.Id, (SELECT TOP 1 i.Name FROM S i WHERE i.Grp = o.Grp) FROM S o WHERE o.Id = 4", kUnorderedRefusal},
      {"SELECT Id FROM S o WHERE Id IN (SELECT TOP 1 i.Id FROM S i WHERE i.Grp = o.Grp ORDER BY i.Name) ORDER BY Id",
       kTieRefusal},
      {"SELECT COUNT(*) FROM S WHERE Id IN (SELECT TOP 4 Id FROM S ORDER BY Grp)", kTieRefusal},
      {"DECLARE @n varchar(10) SELECT TOP 1 @n = Name FROM S WHERE Grp = 4 ORDER BY Grp SELECT @n", kTieRefusal},
      {"DECLARE @n varchar(10) SELECT TOP 1 @n = Name FROM S WHERE Grp = 2 ORDER BY Grp SELECT @n", "b"},
      {"CREATE TABLE T (Id int) INSERT T SELECT TOP 1 Id FROM S WHERE Grp = 2", kUnorderedRefusal},
      {"SELECT COUNT(*) FROM T", "0"},
      {"CREATE VIEW V AS SELECT TOP 1 Id FROM S ORDER BY Grp DESC", ""},
      {"SELECT Id FROM V", kTieRefusal},
      {"WITH c AS (SELECT Name FROM S ORDER BY Grp OFFSET 10 ROWS) SELECT COUNT(*) FROM c", "1"},
      {"WITH c AS (SELECT Note FROM S ORDER BY Grp OFFSET 10 ROWS) SELECT COUNT(*) FROM c", kPageRefusal},
      {"SELECT CASE WHEN EXISTS (SELECT TOP 1 Id FROM S ORDER BY Grp) THEN 1 ELSE 0 END", "1"},
      {"IF EXISTS (SELECT TOP 1 Id FROM S) SELECT 1", "1"},
      {"SELECT Id FROM S o WHERE NOT EXISTS (SELECT TOP 1 Id FROM S i WHERE i.Grp = o.Grp) ORDER BY Id", "10,11"},
      {"SELECT TOP 2 Id, ROW_NUMBER() OVER (ORDER BY Id) FROM S ORDER BY Grp, Id", "10|10,11|11"},
      {"SELECT TOP 1 Note, ROW_NUMBER() OVER (ORDER BY Note) FROM S WHERE Grp = 2 ORDER BY Grp", kTieRefusal},
      {"SELECT TOP 1 Id FROM S ORDER BY ROW_NUMBER() OVER (ORDER BY Id)",
       "50000 (TOP or OFFSET ... FETCH ordered by a window function)"},
  });
}

// Over random small tables, whatever the order the rows were inserted in: a
// statement is refused exactly where the rows tied at a cut (all rows,
// without ORDER BY) differ in what it returns, and otherwise answers the rows
// any pick would give.
TEST_F(TopTies, AnsweredOnlyWhereEveryPickAgrees) {
  struct Row {
    int k;      // 0 for NULL
    QString v;  // empty for NULL
    int w;
  };
  struct Query {
    const char* sql;  // %1 the table, %2 and %3 the counts
    int keys;         // 0 none, 1 k, 2 v, 3 k DESC then w
    bool page;
    QString (*item)(const Row&);
  };
  static const auto text = [](const QString& v) { return v.isEmpty() ? QStringLiteral("NULL") : v; };
  static const auto number = [](int k) { return k == 0 ? QStringLiteral("NULL") : QString::number(k); };
  const Query queries[] = {
      {"SELECT TOP (%2) v FROM %1 ORDER BY k", 1, false, [](const Row& r) { return text(r.v); }},
      {"SELECT TOP (%2) k, w FROM %1 ORDER BY k", 1, false,
       [](const Row& r) { return number(r.k) + u'|' + QString::number(r.w); }},
      {"SELECT TOP (%2) w FROM %1 ORDER BY v", 2, false, [](const Row& r) { return QString::number(r.w); }},
      {"SELECT TOP (%2) v FROM %1 ORDER BY k DESC, w", 3, false, [](const Row& r) { return text(r.v); }},
      {"SELECT TOP (%2) w FROM %1", 0, false, [](const Row& r) { return QString::number(r.w); }},
      {"SELECT v FROM %1 ORDER BY k OFFSET %2 ROWS FETCH NEXT %3 ROWS ONLY", 1, true,
       [](const Row& r) { return text(r.v); }},
  };
  // NULL first; v under the _CI_ collation, trailing blanks aside.
  auto vKey = [](const Row& r) { return r.v.isEmpty() ? QString() : u'~' + r.v.trimmed().toLower(); };
  std::mt19937 random(20261217);
  const QString values[] = {QString(), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b"),
                            QStringLiteral("a ")};
  // The same rows inserted in three orders, each into a table of its own.
  const QStringList tables{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")};
  for (const QString& name : tables)
    session->execute(
        QStringLiteral("CREATE TABLE %1 (k int, v varchar(5) COLLATE SQL_Latin1_General_CP1_CI_AS, w int)").arg(name));
  for (int round = 0; round < 40; ++round) {
    QVector<Row> rows(int(random() % 7));
    for (Row& r : rows) r = {int(random() % 4), values[random() % 5], int(random() % 2)};
    QVector<Row> order = rows;
    for (const QString& name : tables) {
      std::shuffle(order.begin(), order.end(), random);
      QStringList inserted;
      for (const Row& r : order)
        inserted << QStringLiteral("(%1, %2, %3)")
                        .arg(number(r.k), r.v.isEmpty() ? text(r.v) : u'\'' + r.v + u'\'')
                        .arg(r.w);
      session->execute(QStringLiteral("DELETE %1").arg(name));
      if (!inserted.isEmpty())
        session->execute(QStringLiteral("INSERT %1 VALUES %2").arg(name, inserted.join(u',')));
    }
    for (const Query& q : queries) {
      const int n = int(random() % 6), fetch = 1 + int(random() % 3);
      auto before = [&](const Row& a, const Row& b) {
        switch (q.keys) {
          case 1: return a.k < b.k;
          case 2: return vKey(a) < vKey(b);
          case 3: return a.k != b.k ? a.k > b.k : a.w < b.w;
          default: return false;
        }
      };
      QVector<Row> sorted = rows;
      std::stable_sort(sorted.begin(), sorted.end(), before);
      auto tied = [&](int a, int b) { return !before(sorted[a], sorted[b]) && !before(sorted[b], sorted[a]); };
      // Settled unless a cut splits tied rows whose items differ.
      const int skip = q.page ? n : 0, take = q.page ? fetch : n;
      bool settled = true;
      for (int cut : {skip, skip + take}) {
        if (cut <= 0 || cut >= sorted.size() || !tied(cut - 1, cut)) continue;
        for (int m = 0; m < sorted.size(); ++m)
          if (tied(m, cut) && q.item(sorted[m]) != q.item(sorted[cut])) settled = false;
      }
      QStringList expected;
      for (int m = skip; m < qMin(int(sorted.size()), skip + take); ++m) expected << q.item(sorted[m]);
      std::sort(expected.begin(), expected.end());
      for (const QString& name : tables) {
        QString sql = QString::fromLatin1(q.sql).arg(name).arg(n);
        if (q.page) sql = sql.arg(fetch);
        QString got;
        try {
          QStringList answer = Rows(session->execute(sql));
          std::sort(answer.begin(), answer.end());
          got = answer.join(u',');
        } catch (const StandinError& e) {
          got = e.isRefusal() ? QStringLiteral("refused") : e.message();
        }
        EXPECT_EQ(got, settled ? expected.join(u',') : QStringLiteral("refused")) << sql.toStdString();
      }
    }
  }
}

}  // namespace
