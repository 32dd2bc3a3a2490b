// The target update of N differing rows on the SQL Server stand-in, against
// executing the same statements alone over one connection: BEGIN
// TRANSACTION, one parameterised UPDATE per row, COMMIT. Measured side by
// side in one run, each twice, the lower time counting; prints both times and
// their ratio (what the update adds: its checks, its bookkeeping, progress).
//
//   qvx_bench_data_update [rows]      (default 100000)
#include "core/mdlMain.h"
#include "datacompare/DataChangeSet.h"
#include "datacompare/modDataCompareGlobals.h"
#include "datacompare/modDataUpdate.h"
#include "platform/ado/AdoCommand.h"
#include "platform/ado/AdoConnection.h"
#include "platform/ado/AdoForwardReader.h"
#include "sqlserver/modSqlConnection.h"
#include "standin/StandinDatabase.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <sqlite3.h>

#include <cstdio>

namespace {

const char* kCreate = "CREATE TABLE dbo.T (id int NOT NULL PRIMARY KEY, v nvarchar(24) NULL, w int NULL)";

// The rows straight into the stand-in's file: the source's v "new", the target's "old".
void Fill(const QString& file, qint64 rows, const char* value) {
  sqlite3* db = nullptr;
  sqlite3_open(file.toUtf8().constData(), &db);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO T (id, v, w) VALUES (?, ?, ?)", -1, &st, nullptr);
  for (qint64 i = 1; i <= rows; ++i) {
    const QByteArray v = QByteArray(value) + QByteArray::number(i);
    sqlite3_bind_int64(st, 1, i);
    sqlite3_bind_text(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, i);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

class QuietProgress : public DataUpdateProgress {
 public:
  void DisplayProgress(const QString&, qint64, qint64) override {}
  bool DisplayElapsedTime() override { return true; }
};

// The same statements alone: what the update of every row runs.
double Alone(const DataChangeSet& changes) {
  AdoConnectionPtr cn;
  if (!ADO_Connection_Open(cn, gt_Serv[1], QStringLiteral("D"))) return -1;
  QList<AdoColumnInfo> columns;
  {
    AdoForwardReader probe(*cn, QStringLiteral("SELECT * FROM [dbo].[T] WHERE 1 = 0"));
    columns = probe.Columns();
  }
  QElapsedTimer t;
  t.start();
  cn->Execute(QStringLiteral("BEGIN TRANSACTION"), nullptr, adCmdText | adExecuteNoRecords);
  for (qint32 i = 0; i < changes.Count(); ++i) {
    const DataChange& c = changes.At(i);
    auto cmd = std::make_shared<AdoCommand>();
    cmd->SetActiveConnection(cn);
    cmd->SetCommandText(QStringLiteral("UPDATE [dbo].[T] SET [v] = ? WHERE [id] = ?"));
    cmd->SetCommandType(adCmdText);
    cmd->SetCommandTimeout(glngTimeout);
    for (int k : {1, 0}) {
      AdoParameterPtr p = cmd->CreateParameter(QString(), columns[k].type, adParamInput, columns[k].definedSize,
                                               c.values[k]);
      p->SetPrecision(columns[k].precision);
      p->SetNumericScale(columns[k].numericScale);
      cmd->Parameters().Append(p);
    }
    qint64 n = 0;
    cmd->Execute(&n, adExecuteNoRecords);
    if (n != 1) return -1;
  }
  cn->Execute(QStringLiteral("COMMIT TRANSACTION"), nullptr, adCmdText | adExecuteNoRecords);
  const double ms = double(t.nsecsElapsed()) / 1e6;
  CloseConnection(cn);
  return ms;
}

double Update(const DataChangeSet& changes) {
  DataUpdateArgs a;
  a.pstrDbName1 = a.pstrDbName2 = QStringLiteral("D");
  a.pstrTableName1 = a.pstrTableName2 = QStringLiteral("T");
  a.pblnUpdateRecords = true;
  QuietProgress progress;
  QElapsedTimer t;
  t.start();
  const DataUpdateResult r = UpdateData(changes, a, progress);
  const double ms = double(t.nsecsElapsed()) / 1e6;
  return r.enmOutcome == DataUpdateOutcome::Updated && r.lngUpdated == changes.Count() ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const qint64 rows = app.arguments().size() > 1 ? app.arguments()[1].toLongLong() : 100000;
  InstallStandinAdoBackend();
  const char* names[2] = {"S1", "S2"};
  std::shared_ptr<StandinServer> servers[2];
  for (int side = 0; side < 2; ++side) {
    servers[side] = StandinServer::create(names[side], "10.50.1600.1");
    servers[side]->createDatabase("D");
    servers[side]->runScript("D", QString::fromLatin1(kCreate));
    Fill(servers[side]->database("D")->schemaFile("dbo"), rows, side == 0 ? "new" : "old");
    gt_Serv[side].strName = QString::fromLatin1(names[side]);
    gt_Serv[side].Version = QStringLiteral("10.50.1600.1");
    gt_Serv[side].NumVersion = 10;
  }
  gstrProvider = QStringLiteral("SQLOLEDB.1");
  glngTimeout = 0;

  // Every row differs in v: the differences as the comparison keeps them.
  DataChangeSet changes;
  changes.Reset({QStringLiteral("id"), QStringLiteral("v"), QStringLiteral("w")}, {QStringLiteral("id")},
                {QStringLiteral("id")});
  QBitArray red(3);
  red.setBit(1);
  for (qint64 i = 1; i <= rows; ++i) {
    DataChange c;
    c.lngRowNumber = qint32(i);
    c.lngKind = DiffRowColor::SourceOfPair;
    c.values = {QVariant(qint32(i)), QVariant(QStringLiteral("new%1").arg(i)), QVariant(qint32(i))};
    c.redCells = red;
    changes.Add(std::move(c));
  }
  auto reset = [&] { servers[1]->connect("D")->execute("UPDATE dbo.T SET v = 'old'"); };
  double update = -1, alone = -1;
  for (int round = 0; round < 2; ++round) {
    // Taking turns at going first.
    double a = 0, u = 0;
    for (int turn = 0; turn < 2; ++turn) {
      reset();
      if ((turn == 0) == (round == 0)) a = Alone(changes);
      else u = Update(changes);
    }
    if (a < 0 || u < 0) {
      std::fprintf(stderr, "The update or the statements alone failed.\n");
      return 1;
    }
    alone = round == 0 ? a : qMin(alone, a);
    update = round == 0 ? u : qMin(update, u);
  }
  std::printf("stand-in  update of %lld differing rows  time %.0f ms / the same statements alone %.0f ms = %.2f\n",
              static_cast<long long>(rows), update, alone, update / alone);
  // Pooled sessions hold their servers: without them the servers' folders go.
  RemoveStandinAdoBackend();
  StandinServer::removeAll();
  return 0;
}
