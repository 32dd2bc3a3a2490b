// A compare-all on a busy server: a column read outlasts the user's Timeout
// and the server never acknowledges the cancel, so that link is gone. The
// time-out ends the type, said as one with what was being read: nothing more
// of the type is sent to wait the Timeout again, it lists none of its
// objects, and the next type is read on a fresh connection.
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
  // Compares the tables, then the procedures; the report without its time.
  QString RunTables(bool inBulk, const std::function<void()>& slow = nullptr) {
    Servers();
    glngTimeout = 1;
    if (slow) slow();
    dialog = PlainCompareAllProgress();
    CompareAllRunArgs args;
    args.catalogInBulk = inBulk;
    EXPECT_TRUE(Run({0, 1}, args));
    return WithoutTime(gstrReportText);
  }
};

// Read whole or object by object, the first column read past the Timeout is
// the only one sent: the tables stop there, the procedures are compared.
TEST_F(TimeoutTest, AColumnReadPastTheTimeoutEndsTheTablesAndIsTheOnlyOneSent) {
  for (bool inBulk : {true, false}) {
    SCOPED_TRACE(inBulk ? "read whole" : "read object by object");
    const QString report = RunTables(inBulk, [this] { src->slowStatement(kAnyColumns, 5000, 1); });
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).pstrErrDesc.toStdString();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(report.contains(QStringLiteral(
        "\r\nComparison of tables\r\nThere are 5 tables in Source database.\r\nThere are 4 tables in Target database.\r\n"
        "The comparison of tables stopped: The server did not answer within 1 s while reading the list of columns; "
        "raise Tools \u203A Options \u203A Timeout\r\n\r\n\r\nComparison of procedures")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("List of procedures that differ:"))) << report.toStdString();

    // One column read timed out; none was sent after it, and the procedures
    // were read on another session than the one the server never answered.
    const QStringList log = src->statementLog();
    const QList<int> sessions = src->statementSessions();
    const QStringList columnReads = log.filter(QRegularExpression(kAnyColumns));
    EXPECT_EQ(columnReads.size(), 1) << log.join(u'\n').toStdString();
    EXPECT_TRUE(tgt->statementLog().filter(QRegularExpression(kAnyColumns)).isEmpty());
    const qsizetype slow = log.indexOf(columnReads.value(0));
    ASSERT_GE(slow, 0);
    ASSERT_LT(slow + 1, log.size()) << "the procedures were read";
    for (qsizetype i = slow + 1; i < log.size(); ++i) EXPECT_NE(sessions[i], sessions[slow]) << log[i].toStdString();
  }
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
