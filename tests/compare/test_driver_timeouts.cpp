// A compare-all on a busy server: the whole-catalog column read outlasts the
// user's Timeout and the server never acknowledges the cancel, so that link
// is gone. The run ends with the same results through the per-object reads
// on a fresh connection; where those time out too, the time-out is said as
// one, with what was being read.
#include "DriverTestSupport.h"

#include "core/StatementTimeout.h"

#include <QElapsedTimer>

namespace {

// The whole catalog's column read, and every column read.
const QString kBulkColumns = QStringLiteral("ORDER BY sob\\.id, sco\\.colorder");
const QString kAnyColumns = QStringLiteral("sco\\.colorder");

class TimeoutTest : public DriverTest {
 protected:
  void TearDown() override {
    glngTimeout = 30;
    DriverTest::TearDown();
  }
  // Compares the tables with the catalog read whole; the report without its time.
  QString RunTables(const std::function<void()>& slow = nullptr) {
    Servers();
    glngTimeout = 1;
    if (slow) slow();
    dialog = PlainCompareAllProgress();
    CompareAllRunArgs args;
    args.catalogInBulk = true;
    EXPECT_TRUE(Run({0}, args));
    return WithoutTime(gstrReportText);
  }
};

TEST_F(TimeoutTest, ASlowWholeCatalogReadFallsBackToReadsOnAFreshConnection) {
  const QString expected = RunTables();
  ASSERT_TRUE(expected.contains(QStringLiteral("List of tables that differ:"))) << expected.toStdString();
  const QString report = RunTables([this] { src->slowStatement(kBulkColumns, 5000); });
  EXPECT_EQ(report, expected);
  EXPECT_TRUE(errors.isEmpty()) << errors.value(0).pstrErrDesc.toStdString();
  EXPECT_TRUE(boxes.isEmpty());

  // The per-object column reads ran after the time-out, on another session
  // than the one the server never answered.
  const QStringList log = src->statementLog();
  const QList<int> sessions = src->statementSessions();
  qsizetype slow = 0;
  while (slow < log.size() && !log[slow].contains(QRegularExpression(kBulkColumns))) ++slow;
  ASSERT_LT(slow, log.size());
  int after = 0;
  for (qsizetype i = slow + 1; i < log.size(); ++i) {
    if (!log[i].contains(QStringLiteral("sco.colorder"))) continue;
    ++after;
    EXPECT_NE(sessions[i], sessions[slow]) << log[i].toStdString();
  }
  EXPECT_GT(after, 0) << "the tables were read one by one";
}

TEST_F(TimeoutTest, ATimeOutOfAnObjectsOwnReadIsSaidAsOne) {
  // The whole read and the first table's own read are slow.
  const QString report = RunTables([this] { src->slowStatement(kAnyColumns, 5000, 2); });
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].plngErrNum, adoErrTimeout);
  EXPECT_EQ(errors[0].pstrErrDesc,
            QStringLiteral("The server did not answer within 1 s while reading the list of columns; raise Tools "
                           "\u203A Options \u203A Timeout"));
  EXPECT_TRUE(report.contains(QStringLiteral(" (definition could not be read in Source database)")))
      << report.toStdString();
  // The other tables were still read and compared.
  EXPECT_TRUE(report.contains(QStringLiteral("which exist in Source database but not in Target database")))
      << report.toStdString();
}

// While the server works on a whole-catalog read the dialog says what is
// being read and its Cancel is heard: the run stops without waiting for it.
TEST_F(TimeoutTest, ALongWholeCatalogReadShowsWhatItReadsAndCanBeStopped) {
  Servers();
  src->slowStatement(kBulkColumns, 20000);
  QStringList shown;
  int polls = 0;
  dialog = PlainCompareAllProgress();
  // The Cancel button, pressed while the dialog names the read a while.
  dialog.cancelRequested = [&] {
    if (shown.isEmpty() || shown.last() != dialog.currentObject) shown << dialog.currentObject;
    if (dialog.currentObject == QStringLiteral("Reading the list of columns in Source database...")) ++polls;
    return polls > 5;
  };
  QElapsedTimer timer;
  timer.start();
  CompareAllRunArgs args;
  args.catalogInBulk = true;
  EXPECT_FALSE(Run({0}, args));
  EXPECT_LT(timer.elapsed(), 10000) << "stopped while the server was still at work";
  EXPECT_TRUE(shown.contains(QStringLiteral("Reading the list of columns in Source database...")))
      << shown.join(u'|').toStdString();
  EXPECT_EQ(gstrReportText, QStringLiteral("(before)"));
  EXPECT_TRUE(src->statementLog().filter(QRegularExpression(kBulkColumns)).size() == 1) << "the read was under way";
  EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
