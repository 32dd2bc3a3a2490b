// SET DATEFORMAT: the order in which a session reads numeric date strings.
// ISO forms with T, unseparated yyyymmdd and alphabetic dates read alike
// under every order; yyyy-mm-dd follows the order for datetime and
// smalldatetime only.
#include <gtest/gtest.h>

#include <QHash>

#include "OneDatabaseTest.h"

namespace {

class DateFormat : public OneDatabaseTest {
protected:
  void SetUp() override {
    Open(QStringLiteral("DATEFORMAT"));
    server->runScript(QStringLiteral("Db"),
                      QStringLiteral("CREATE TABLE dbo.D (Id int PRIMARY KEY, Dt datetime NULL, Sd smalldatetime NULL, "
                                     "Da date NULL, D2 datetime2(0) NULL)\nGO\n"));
  }

  // CAST('text' AS type) under SET DATEFORMAT order, as a column of that
  // type keeps it; or "number message".
  QString answer(const QString& order, const QString& type, const QString& text) {
    static const QHash<QString, QString> columns = {
        {"datetime", "Dt"}, {"smalldatetime", "Sd"}, {"date", "Da"}, {"datetime2(0)", "D2"}};
    const QString column = columns.value(type);
    try {
      session->execute(QStringLiteral("SET DATEFORMAT %1").arg(order));
      session->execute(QStringLiteral("DELETE FROM dbo.D"));
      session->execute(
          QStringLiteral("INSERT INTO dbo.D (Id, %1) VALUES (1, CAST('%2' AS %3))").arg(column, text, type));
      return Rows(session->execute(QStringLiteral("SELECT %1 FROM dbo.D").arg(column))).value(0);
    } catch (const StandinError& e) {
      return QStringLiteral("%1 %2").arg(e.number()).arg(e.message());
    }
  }
};

TEST_F(DateFormat, NumericDatesReadInTheSessionsOrder) {
  struct Case {
    const char* order;
    const char* type;
    const char* text;
    const char* answer;  // SQL Server's
  };
  static const char* outOfRange =
      "242 The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.";
  static const char* unreadable = "241 Conversion failed when converting date and/or time from character string.";
  const Case cases[] = {
      {"mdy", "datetime", "01/02/2024", "2024-01-02 00:00:00"},
      {"dmy", "datetime", "01/02/2024", "2024-02-01 00:00:00"},
      {"dmy", "date", "31/01/2024", "2024-01-31"},
      {"dmy", "datetime2(0)", "31.01.24 10:30", "2024-01-31 10:30:00"},
      {"dmy", "datetime2(0)", "31/12/2008 09:01:01", "2008-12-31 09:01:01"},
      {"dmy", "datetime2(0)", "12/31/2008 09:01:01", unreadable},
      {"dmy", "datetime", "31/02/2024", outOfRange},
      {"ymd", "date", "24/01/31", "2024-01-31"},
      {"ydm", "datetime", "2024/31/01", "2024-01-31 00:00:00"},
      {"myd", "date", "01/2024/31", "2024-01-31"},
      {"dym", "date", "31-2024-01", "2024-01-31"},
      // yyyy-mm-dd: the order's day and month for datetime and smalldatetime, ISO for the newer types.
      {"dmy", "datetime", "2024-02-01", "2024-01-02 00:00:00"},
      {"dmy", "smalldatetime", "2024-02-01 10:00", "2024-01-02 10:00:00"},
      {"dmy", "date", "2024-02-01", "2024-02-01"},
      {"dmy", "datetime2(0)", "2024-02-01", "2024-02-01 00:00:00"},
      {"ymd", "datetime", "2024-02-01", "2024-02-01 00:00:00"},
      // Forms no order changes.
      {"dmy", "datetime", "2024-02-01T10:00:00", "2024-02-01 10:00:00"},
      {"dmy", "datetime", "20240201", "2024-02-01 00:00:00"},
      {"dmy", "datetime", "Feb 1 2024", "2024-02-01 00:00:00"},
      {"dmy", "date", "1 February 2024", "2024-02-01"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(answer(QString::fromUtf8(c.order), QString::fromUtf8(c.type), QString::fromUtf8(c.text)),
              QString::fromUtf8(c.answer))
        << c.order << " " << c.type << " " << c.text;
}

// What a session under dmy writes is the point in time it read; a later
// session under mdy reads the same values back, and finds them by its own texts.
TEST_F(DateFormat, StoredValuesKeepTheDateTheWritingSessionRead) {
  session->execute(QStringLiteral("SET DATEFORMAT dmy"));
  session->execute(QStringLiteral("INSERT INTO dbo.D (Id, Dt, Da, D2) VALUES (1, '2024-02-01', '01/02/2024', '31/12/2008 09:01:01')"));
  session->execute(QStringLiteral("UPDATE dbo.D SET Da = '02/03/2024' WHERE Dt = '2024-02-01'"));
  EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT Id FROM dbo.D WHERE Da = '02/03/2024' AND D2 = '31/12/2008 09:01:01'"))),
            QStringList{"1"});
  EXPECT_EQ(Rows(session->execute(QStringLiteral("DECLARE @d datetime2(0) = '31/12/2008 09:01:01'\nSELECT @d"))),
            QStringList{"2008-12-31 09:01:01"});
  // A datetime or smalldatetime variable holds the point in time it read, however often it is read again.
  EXPECT_EQ(Rows(session->execute(QStringLiteral("DECLARE @d datetime = '20240102', @s smalldatetime = '02/01/2024'\n"
                                                 "SELECT @d, @s, CASE WHEN @d = @s THEN 1 ELSE 0 END"))),
            QStringList{"2024-01-02 00:00:00|2024-01-02 00:00:00|1"});

  auto other = server->connect(QStringLiteral("Db"));
  EXPECT_EQ(Rows(other->execute(QStringLiteral("SELECT Dt, Da, D2 FROM dbo.D"))),
            QStringList{"2024-01-02 00:00:00|2024-03-02|2008-12-31 09:01:01"});
  EXPECT_EQ(Rows(other->execute(QStringLiteral("SELECT Id FROM dbo.D WHERE Dt = '01/02/2024' AND Da = '03/02/2024'"))),
            QStringList{"1"});
}

// "SET LANGUAGE": it sets DATEFORMAT too, us_english's mdy ("SET DATEFORMAT":
// the U.S. English default), by its name or alias ("sys.syslanguages"); another
// language's names and order are not followed here.
TEST_F(DateFormat, SetLanguageBringsBackItsOrder) {
  expectAnswers({
      {"SET DATEFORMAT dmy SELECT CAST('02/01/2024' AS date) SET LANGUAGE us_english "
       "SELECT CAST('02/01/2024' AS date)",
       "2024-01-02;2024-02-01"},
      {"SET DATEFORMAT ydm SET LANGUAGE N'English' SELECT CAST('02/01/2024' AS date)", "2024-02-01"},
      {"DECLARE @l sysname = N'us_english' SET DATEFORMAT dmy SET LANGUAGE @l SELECT CAST('02/01/2024' AS date)",
       "2024-02-01"},
      {"SET LANGUAGE Italian", "error 50000"},
  });
}

TEST_F(DateFormat, AnUnknownOrderIsRefused) {
  EXPECT_EQ(failure(QStringLiteral("SET DATEFORMAT xyz")), "2741 SET DATEFORMAT date order 'xyz' is invalid.");
  // A pooled session starts again with the login's mdy.
  session->execute(QStringLiteral("SET DATEFORMAT dmy"));
  ASSERT_TRUE(session->resetForReuse(QStringLiteral("Db")));
  session->execute(QStringLiteral("DELETE FROM dbo.D"));
  session->execute(QStringLiteral("INSERT INTO dbo.D (Id, Dt) VALUES (1, '01/02/2024')"));
  EXPECT_EQ(Rows(session->execute(QStringLiteral("SELECT Dt FROM dbo.D"))), QStringList{"2024-01-02 00:00:00"});

}

}  // namespace
