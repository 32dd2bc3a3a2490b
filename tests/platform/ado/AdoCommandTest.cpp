// Commands, parameters, errors and time-outs against SQLite through ODBC.
#include "AdoTestDb.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

namespace {

QString Text(const QVariant& v) { return v.isNull() ? QStringLiteral("<NULL>") : v.toString(); }

QVariant ReadBack(const AdoTestDb& db, const QString& declared, DataTypeEnum type, qint32 size, const QVariant& value) {
  auto cn = db.Open();
  cn->Execute(QStringLiteral("DROP TABLE IF EXISTS p"));
  cn->Execute(QStringLiteral("CREATE TABLE p (v %1)").arg(declared));
  auto cmd = std::make_shared<AdoCommand>();
  cmd->SetActiveConnection(cn);
  cmd->SetCommandText(QStringLiteral("INSERT INTO p (v) VALUES (?)"));
  cmd->SetCommandType(adCmdText);
  cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("Return"), adInteger, adParamReturnValue, 0, 0));
  cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("v"), type, adParamInput, size, value));
  qint64 affected = -1;
  cmd->Execute(&affected, adExecuteNoRecords);
  EXPECT_EQ(affected, 1) << declared.toStdString();
  auto rs = cn->Execute(QStringLiteral("SELECT v FROM p"));
  EXPECT_FALSE(rs->IsEOF());
  return rs->Fields(0).Value();
}

}  // namespace

TEST(AdoCommand, ParametersOfEachTypeRoundTrip) {
  AdoTestDb db;
  const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15, 250), Qt::UTC);
  const QByteArray bytes("\x00\x01\x7f\xff", 4);
  struct Case {
    const char* declared;
    DataTypeEnum type;
    qint32 size;
    QVariant value;
    QVariant expected;
  };
  const Case cases[] = {
      {"integer", adInteger, 0, 42, 42},
      {"smallint", adSmallInt, 0, -7, -7},
      {"bigint", adBigInt, 0, qint64(9000000000LL), qint64(9000000000LL)},
      {"float", adDouble, 0, 1.25, 1.25},
      {"bit", adBoolean, 0, true, true},
      {"datetime", adDBTimeStamp, 0, when, when},
      {"datetime", adDate, 0, when, when},
      {"date", adDBDate, 0, QDate(1999, 12, 31), QDate(1999, 12, 31)},
      {"nvarchar(50)", adVarWChar, 50, QStringLiteral("Grüße, 日本, Ελλάδα"), QStringLiteral("Grüße, 日本, Ελλάδα")},
      {"varchar(50)", adVarChar, 50, QStringLiteral("plain"), QStringLiteral("plain")},
      {"char(10)", adChar, 10, QStringLiteral("ab"), QStringLiteral("ab")},
      {"numeric(18,4)", adNumeric, 0, QStringLiteral("12345.6789"), QStringLiteral("12345.6789")},
      {"varbinary(20)", adVarBinary, 20, bytes, bytes},
      {"nvarchar(50)", adVarWChar, 1, QString(""), QString("")},
  };
  for (const Case& c : cases) {
    const QVariant got = ReadBack(db, QLatin1String(c.declared), c.type, c.size, c.value);
    EXPECT_EQ(got, c.expected) << c.declared << " type " << c.type << ": " << Text(got).toStdString();
    const QVariant null = ReadBack(db, QLatin1String(c.declared), c.type, c.size, QVariant());
    EXPECT_TRUE(null.isNull()) << c.declared << " type " << c.type << " NULL came back as " << Text(null).toStdString();
  }
}

TEST(AdoCommand, LongNonAsciiTextsTravelWhole) {
  AdoTestDb db;
  QString big;
  while (big.size() < 100 * 1024) big += QStringLiteral("Zürich ☃ 𝄞 line %1\n").arg(big.size());
  for (DataTypeEnum type : {adLongVarWChar, adVarWChar, adLongVarChar}) {
    const QVariant got = ReadBack(db, QStringLiteral("ntext"), type, qint32(big.size()), big);
    EXPECT_EQ(got.toString().size(), big.size()) << type;
    EXPECT_TRUE(got.toString() == big) << type;
  }
  QByteArray blob(150 * 1024, '\0');
  for (int i = 0; i < blob.size(); ++i) blob[i] = char(i * 7);
  EXPECT_EQ(ReadBack(db, QStringLiteral("blob"), adLongVarBinary, qint32(blob.size()), blob).toByteArray(), blob);
}

TEST(AdoCommand, TextCommandLeavesItsReturnValueAlone) {
  AdoTestDb db;
  auto cn = db.Open();
  cn->Execute(QStringLiteral("CREATE TABLE t (a integer, b nvarchar(10))"));
  auto cmd = std::make_shared<AdoCommand>();
  cmd->SetActiveConnection(cn);
  cmd->SetCommandType(adCmdText);
  cmd->SetCommandText(QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"));
  cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("Return"), adInteger, adParamReturnValue, 0, 0));
  cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("lng1"), adInteger, adParamInput, 0, 5));
  cmd->Parameters().Append(cmd->CreateParameter(QStringLiteral("str1"), adVarWChar, adParamInput, 3, QStringLiteral("abc")));
  auto rs = cmd->Execute();
  EXPECT_EQ(rs->State(), adStateClosed);  // an INSERT has no rows
  EXPECT_EQ(cmd->Parameters()[QStringLiteral("RETURN")]->Value(), QVariant(0));
  auto check = cn->Execute(QStringLiteral("SELECT a, b FROM t"));
  EXPECT_EQ(check->Fields(QStringLiteral("A")).Value(), QVariant(5));
  EXPECT_EQ(check->Fields(QStringLiteral("b")).Value(), QVariant(QStringLiteral("abc")));
  EXPECT_THROW(cmd->Parameters()[QStringLiteral("missing")], AdoError);
}

TEST(AdoCommand, RowsAffectedCountsAndNoMatchIsSuccess) {
  AdoTestDb db;
  auto cn = db.Open();
  cn->Execute(QStringLiteral("CREATE TABLE t (a integer)"));
  cn->Execute(QStringLiteral("INSERT INTO t VALUES (1), (2), (3)"));
  qint64 affected = -1;
  cn->Execute(QStringLiteral("UPDATE t SET a = a + 10 WHERE a >= 2"), &affected);
  EXPECT_EQ(affected, 2);
  cn->Execute(QStringLiteral("DELETE FROM t WHERE a = 99"), &affected);
  EXPECT_EQ(affected, 0);
}

TEST(AdoCommand, ServerErrorsMapToAdoNumbersWithTheirText) {
  AdoTestDb db;
  auto cn = db.Open();
  cn->Execute(QStringLiteral("CREATE TABLE t (a integer PRIMARY KEY)"));
  cn->Execute(QStringLiteral("INSERT INTO t VALUES (1)"));
  struct Case {
    const char* sql;
    qint32 number;
    const char* text;
  };
  const Case cases[] = {
      {"SELECT * FROM missing", adoErrInvalidObject, "no such table: missing"},
      {"SELEC 1", adoErrCommand, "syntax error"},
      {"INSERT INTO t VALUES (1)", adoErrIntegrity, "UNIQUE constraint failed"},
  };
  for (const Case& c : cases) {
    try {
      cn->Execute(QLatin1String(c.sql));
      ADD_FAILURE() << c.sql << " did not fail";
    } catch (const AdoError& e) {
      EXPECT_EQ(e.number, c.number) << c.sql;
      EXPECT_TRUE(e.description.contains(QLatin1String(c.text))) << c.sql << ": " << e.description.toStdString();
    }
  }
  // The connection stays usable after errors.
  EXPECT_EQ(cn->Execute(QStringLiteral("SELECT count(*) FROM t"))->Fields(0).Value(), QVariant(1));
}

TEST(AdoCommand, ClosedConnectionRefusesWork) {
  auto cn = std::make_shared<AdoConnection>();
  try {
    cn->Execute(QStringLiteral("SELECT 1"));
    FAIL();
  } catch (const AdoError& e) {
    EXPECT_EQ(e.number, adErrInvalidConnection);
  }
  auto rs = std::make_shared<AdoRecordset>();
  EXPECT_THROW(rs->Open(QStringLiteral("SELECT 1"), cn), AdoError);
  EXPECT_THROW(rs->MoveNext(), AdoError);
}

TEST(AdoCommand, LongStatementIsCancelledByTheTimeout) {
  AdoTestDb db;
  auto cn = db.Open();
  cn->SetCommandTimeout(1);
  QElapsedTimer timer;
  timer.start();
  try {
    cn->Execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"));
    FAIL() << "an endless query ended";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.number, adoErrTimeout);
    EXPECT_EQ(e.description, QStringLiteral("Query timeout expired"));
  }
  EXPECT_LT(timer.elapsed(), 10000);
  EXPECT_EQ(cn->Execute(QStringLiteral("SELECT 7"))->Fields(0).Value(), QVariant(7));

  auto cmd = std::make_shared<AdoCommand>();
  cmd->SetActiveConnection(cn);
  cmd->SetCommandTimeout(1);
  cmd->SetCommandText(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c"));
  try {
    auto rs = std::make_shared<AdoRecordset>();
    rs->Open(cmd, adOpenStatic, adLockBatchOptimistic);
    FAIL() << "an endless query ended";
  } catch (const AdoError& e) {
    EXPECT_EQ(e.number, adoErrTimeout);
  }
}

TEST(AdoCommand, CountersFollowConnectionsAndStatements) {
  AdoTestDb db;
  const AdoCounters before = GetAdoCounters();
  auto cn = db.Open();
  cn->Execute(QStringLiteral("SELECT 1"));
  cn->Execute(QStringLiteral("SELECT 2"));
  const AdoCounters after = GetAdoCounters();
  EXPECT_EQ(after.connectionsOpened - before.connectionsOpened, 1);
  EXPECT_EQ(after.statementsExecuted - before.statementsExecuted, 2);
}

TEST(AdoCommand, TablesSchemaFindsTablesWithoutRegardToCase) {
  AdoTestDb db;
  auto cn = db.Open();
  cn->Execute(QStringLiteral("CREATE TABLE Orders (a integer)"));
  auto rs = cn->OpenSchema(adSchemaTables, {cn->DefaultDatabase(), QVariant(), QVariant(), QStringLiteral("Table")});
  QStringList names;
  for (; !rs->IsEOF(); rs->MoveNext()) names << rs->Fields(QStringLiteral("TABLE_NAME")).Value().toString();
  EXPECT_EQ(names, QStringList{QStringLiteral("Orders")});
}
