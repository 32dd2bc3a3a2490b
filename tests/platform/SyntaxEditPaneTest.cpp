#include <gtest/gtest.h>

#include "platform/widgets/SyntaxEditPane.h"
#include "platform/widgets/WinUnits.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr qint32 kChanged = 0xC0FFC0;
constexpr qint32 kTargetOnly = 0xFDE8C4;
constexpr qint32 kSourceOnly = 0xC0C0FF;

QString SampleSql() {
  return QStringLiteral(
      "CREATE PROCEDURE dbo.GetOrders\r\n"
      "  @CustomerId int\r\n"
      "AS\r\n"
      "SELECT OrderId, OrderDate FROM dbo.Orders\r\n"
      "WHERE CustomerId = @CustomerId\r\n"
      "ORDER BY OrderDate DESC");
}

}  // namespace

TEST(SyntaxEditPane, CountsAndReadsLinesFromOne) {
  struct Case { QString text; qint32 count; qint32 line; QString lineText; };
  const Case cases[] = {
      {"", 0, 1, ""},
      {"abc", 1, 1, "abc"},
      {"a\r\nb", 2, 2, "b"},
      {"a\r\nb\r\n", 3, 3, ""},
      {"a\nsecond line\n", 3, 2, "second line"},
      {"a\r\nb", 2, 3, ""},  // beyond the last line
      {"a\r\nb", 2, 0, ""},
  };
  SyntaxEditPane pane;
  for (const Case& c : cases) {
    pane.setText(c.text);  // the pane is read-only for the user, not for code
    EXPECT_EQ(pane.lineCount(), c.count) << c.text.toStdString();
    EXPECT_EQ(pane.lineText(c.line), c.lineText) << c.text.toStdString() << " line " << c.line;
    EXPECT_EQ(pane.text(), c.text);
  }
  EXPECT_TRUE(pane.isReadOnly());
}

TEST(SyntaxEditPane, LineColoursReadBackAndWhiteClears) {
  SyntaxEditPane pane;
  pane.setText(SampleSql());
  const qint32 colours[] = {kChanged, kTargetOnly, kSourceOnly, kWinWhite, kChanged, kSourceOnly};
  for (int line = 1; line <= 6; ++line) pane.setLineBackColor(line, colours[line - 1]);
  for (int line = 1; line <= 6; ++line) EXPECT_EQ(pane.lineBackColor(line), colours[line - 1]) << line;

  pane.setLineBackColor(2, kSourceOnly);  // a new colour replaces the old one
  EXPECT_EQ(pane.lineBackColor(2), kSourceOnly);
  pane.setLineBackColor(1, kWinWhite);
  EXPECT_EQ(pane.lineBackColor(1), kWinWhite);
  pane.setLineBackColor(99, kChanged);  // out of range: ignored
  EXPECT_EQ(pane.lineBackColor(99), kWinWhite);
}

TEST(SyntaxEditPane, ColouredLinesShowOnScreenAndPngIsWritten) {
  SyntaxEditPane pane;
  pane.setFileExtension(".sql");
  pane.applyConfiguration();
  pane.resize(640, 200);
  pane.setText(SampleSql());
  pane.setLineBackColor(1, kChanged);
  pane.setLineBackColor(3, kTargetOnly);
  pane.setLineBackColor(4, kSourceOnly);
  pane.show();
  QCoreApplication::processEvents();

  const QImage shot = pane.grab().toImage();
  const QString dir = QCoreApplication::applicationDirPath() + "/widget-shots";
  QDir().mkpath(dir);
  ASSERT_TRUE(shot.save(dir + "/pane-line-colours.png"));

  // Far right of each line, where no text is drawn, shows the line colour.
  const int lineHeight = pane.textHeight(0);
  auto colourAtLine = [&](int line) {
    const QPoint p(pane.viewport()->width() - 10, (line - 1) * lineHeight + lineHeight / 2);
    return QColorToWinColor(shot.pixelColor(pane.viewport()->mapTo(&pane, p)));
  };
  EXPECT_EQ(colourAtLine(1), kChanged);
  EXPECT_EQ(colourAtLine(2), kWinWhite);
  EXPECT_EQ(colourAtLine(3), kTargetOnly);
  EXPECT_EQ(colourAtLine(4), kSourceOnly);
}

// The page contents of a PDF written by Qt, inflated.
static QByteArray PdfPageContents(const QByteArray& pdf) {
  static const QRegularExpression stream("stream\\r?\\n(.*?)endstream",
                                         QRegularExpression::DotMatchesEverythingOption);
  QByteArray all;
  auto it = stream.globalMatch(QString::fromLatin1(pdf));
  while (it.hasNext()) {
    QByteArray z = it.next().captured(1).toLatin1();
    z.prepend(QByteArray::fromHex("00100000"));  // the size hint qUncompress expects
    all += qUncompress(z);
  }
  return all;
}

TEST(SyntaxEditPane, PrintsToPdfWithLineColours) {
  QTemporaryDir dir;
  SyntaxEditPane pane;
  pane.setText(SampleSql());
  pane.setLineBackColor(4, kSourceOnly);
  pane.setPrintTitle("Quorvex Report");
  const QString path = dir.filePath("pane.pdf");
  ASSERT_TRUE(pane.printToPdf(path));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF-"));
  // The line colour 0xC0C0FF (red 255, green and blue 192) is filled on paper.
  const QString pages = QString::fromLatin1(PdfPageContents(pdf));
  EXPECT_TRUE(pages.contains(QRegularExpression("1 0\\.7529\\d* 0\\.7529\\d* scn")));
}

TEST(SyntaxEditPane, ANoteIsNotColouredAsSql) {
  SyntaxEditPane pane;
  pane.setFileExtension(".sql");
  pane.applyConfiguration();
  ASSERT_NE(pane.lexer(), nullptr);
  pane.setNoteText("<<Nothing to show>>");
  EXPECT_EQ(pane.lexer(), nullptr);
  EXPECT_EQ(pane.text(), "<<Nothing to show>>");
  pane.setText("SELECT 1");
  EXPECT_NE(pane.lexer(), nullptr);  // a definition is coloured again
}
