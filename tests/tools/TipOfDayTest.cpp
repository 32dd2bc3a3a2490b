// The tip of the day: the tips file, stepping through the tips, the stored
// last tip and the start-up choice.
#include "ToolsTestSupport.h"

#include "core/modRegistry.h"
#include "tools/TipsFile.h"
#include "tools/forms/frmTip.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

const QByteArray kHeader = "Header 1\r\nheader 2\r\n\r\n\r\n\r\nlast header line\r\n";

QString TipsPath() { return gstrAppPath + QStringLiteral("TipOfDay.txt"); }

void WriteTips(const QByteArray& body) { writeBytes(TipsPath(), kHeader + body); }

qint32 Stored(const char* name) {
  return GetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QString::fromLatin1(name), -99);
}

void Store(const char* name, qint32 value) {
  SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QString::fromLatin1(name), value);
}

QString Shown(const frmTip& f) { return f.lblTipText->text(); }

}  // namespace

class TipOfDayTest : public ToolsTest {};

TEST_F(TipOfDayTest, FileSkipsSixLinesAndKeepsEmptyTips) {
  WriteTips("First tip\r\n\r\nThird tip\n");
  QStringList tips;
  ASSERT_TRUE(ReadTipsFile(TipsPath(), tips));
  EXPECT_EQ(tips, (QStringList{"First tip", "", "Third tip"}));

  writeBytes(TipsPath(), "only\r\nsix\r\nlines\r\n\r\n\r\nhere\r\n");
  ASSERT_TRUE(ReadTipsFile(TipsPath(), tips));
  EXPECT_TRUE(tips.isEmpty());

  tips = QStringList{"kept"};
  EXPECT_FALSE(ReadTipsFile(QString(), tips));
  EXPECT_FALSE(ReadTipsFile(gstrAppPath + "missing.txt", tips));
  EXPECT_FALSE(ReadTipsFile(gstrAppPath, tips));  // a folder is no file
  EXPECT_EQ(tips, QStringList{"kept"});
}

TEST_F(TipOfDayTest, FiveBlanksMakeAParagraphBreak) {
  const struct {
    const char* line;
    const char* tip;
  } cases[] = {
      {"a     b", "a\r\n\r\nb"},
      {"a          b", "a\r\n\r\n\r\n\r\nb"},        // ten blanks: two breaks
      {"a       b", "a\r\n\r\n  b"},                // seven: a break and two blanks
      {"a    b", "a    b"},                         // four: nothing
      {"     ", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandTipParagraphs(QString::fromLatin1(c.line)), QString::fromLatin1(c.tip)) << c.line;
}

TEST_F(TipOfDayTest, OpensAfterTheLastTipShownAndGoesRound) {
  WriteTips("Tip one\r\nTip two\r\nTip three\r\n");
  Store("DisplayedTipNum", 3);
  frmTip f;
  EXPECT_EQ(f.CurrentTip(), 1);
  EXPECT_EQ(Shown(f), "Tip one");
  EXPECT_EQ(f.lblTipNum->text(), "Tip number 1/3");
  QStringList seen;
  for (int i = 0; i < 3; ++i) {
    f.cmdNextTip->click();
    seen << Shown(f) + " " + f.lblTipNum->text();
  }
  EXPECT_EQ(seen, (QStringList{"Tip two Tip number 2/3", "Tip three Tip number 3/3", "Tip one Tip number 1/3"}));
  f.accept();
  EXPECT_EQ(Stored("DisplayedTipNum"), 1);
}

TEST_F(TipOfDayTest, StoredNumberOutsideTheTipsStartsAtTheFirst) {
  WriteTips("Tip one\r\nTip two\r\n");
  for (qint32 stored : {0, 2, 7, -5}) {
    Store("DisplayedTipNum", stored);
    frmTip f;
    EXPECT_EQ(f.CurrentTip(), 1) << stored;
    EXPECT_EQ(f.lblTipNum->text(), "Tip number 1/2") << stored;
  }
}

TEST_F(TipOfDayTest, ParagraphBreaksShowAsLineBreaks) {
  WriteTips("Before     after\r\n");
  frmTip f;
  EXPECT_EQ(f.Tips().at(0), "Before\r\n\r\nafter");
  EXPECT_EQ(Shown(f), "Before\n\nafter");
}

TEST_F(TipOfDayTest, ShowAtStartupRoundTrip) {
  WriteTips("Tip one\r\n");
  Store("ShowTipOfDay", 0);
  {
    frmTip f;
    EXPECT_FALSE(f.chkLoadTipsAtStartup->isChecked());  // the setting as it is
    f.cmdOK->click();
  }
  EXPECT_EQ(Stored("ShowTipOfDay"), 0);
  {
    frmTip f;
    f.chkLoadTipsAtStartup->setChecked(true);
    f.cmdOK->click();
  }
  EXPECT_EQ(Stored("ShowTipOfDay"), 1);
  {
    frmTip f;
    EXPECT_TRUE(f.chkLoadTipsAtStartup->isChecked());
    f.chkLoadTipsAtStartup->setChecked(false);
    f.show();
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
  }
  EXPECT_EQ(Stored("ShowTipOfDay"), 0);
  {
    frmTip f;  // closed by its owner, never by a button: still stored as shown
  }
  EXPECT_EQ(Stored("ShowTipOfDay"), 0);
}

TEST_F(TipOfDayTest, MissingFileExplainsAndStaysUsable) {
  Store("DisplayedTipNum", 4);
  {
    frmTip f;
    EXPECT_EQ(f.lblTipText->text(),
              "That the TipOfDay.txt file was not found? \n\n"
              "Create a text file named TipOfDay.txt using a text editor with 1 tip per line, leaving first 6 lines empty. "
              "Then place it in the same directory as the application. \n\nOptionally, reinstall this program.");
    EXPECT_EQ(f.lblTipNum->text(), "Error");
    f.cmdOK->click();
  }
  EXPECT_EQ(Stored("DisplayedTipNum"), 4);
  {
    frmTip f;
    f.cmdNextTip->click();
    EXPECT_EQ(f.CurrentTip(), 1);
    EXPECT_EQ(f.lblTipNum->text(), "Error");
    f.cmdOK->click();
  }
  EXPECT_EQ(Stored("DisplayedTipNum"), 1);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(TipOfDayTest, TextsAndButtons) {
  WriteTips("Press F10 to list the objects of the Source database.\r\n");
  frmTip f;
  EXPECT_EQ(f.windowTitle(), "Tip of the Day");
  EXPECT_EQ(f.objectName(), "frmTip");
  EXPECT_EQ(f.findChild<QLabel*>("lblDidYouKnow")->text(), "Did you know...");
  EXPECT_EQ(f.cmdNextTip->text(), "&Next Tip");
  EXPECT_EQ(f.cmdNextTip->toolTip(), "Display next tip");
  EXPECT_EQ(f.chkLoadTipsAtStartup->text(), "&Show Tips at Startup");
  EXPECT_EQ(f.cmdOK->text(), "&OK");
  EXPECT_EQ(f.cmdOK->toolTip(), "Close this window");
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  SaveShot(&f, "frmTip");
}

TEST_F(TipOfDayTest, ShippedTipsFileLoads) {
  QStringList tips;
  ASSERT_TRUE(ReadTipsFile(QStringLiteral(QVX_STANDIN_FIXTURES "/../../../src/tools/resources/TipOfDay.txt"), tips));
  ASSERT_FALSE(tips.isEmpty());
  for (const QString& tip : tips) EXPECT_FALSE(tip.trimmed().isEmpty());
}
