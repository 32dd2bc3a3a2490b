// The About box: version texts, the visible buttons, the web address.
#include "ToolsTestSupport.h"

#include "core/forms/CShellExecute.h"
#include "tools/forms/frmAbout_NEW.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

class AboutBoxTest : public ToolsTest {
 protected:
  void SetUp() override {
    ToolsTest::SetUp();
    m_version = gstrVersion;
    m_prevOpener = SetShellUrlOpener([this](const QUrl& url) {
      opened << url.toString();
      return openSucceeds;
    });
  }
  void TearDown() override {
    SetShellUrlOpener(m_prevOpener);
    gstrVersion = m_version;
    ToolsTest::TearDown();
  }

  QStringList opened;
  bool openSucceeds = true;

 private:
  QString m_version;
  ShellUrlOpener m_prevOpener;
};

TEST_F(AboutBoxTest, VersionNumbersAreUnpadded) {
  const struct {
    const char* version;
    const char* text;
    const char* build;
  } cases[] = {
      {"6.0.206", "Version 6.0", "Build 206"},
      {"7.1.005", "Version 7.1", "Build 5"},
      {"10.0.000", "Version 10.0", "Build 0"},
      {"", "Version 6.0", "Build 206"},  // before start-up set it
  };
  for (const auto& c : cases) {
    gstrVersion = QString::fromLatin1(c.version);
    frmAbout_NEW f;
    EXPECT_EQ(f.lblVersion->text(), c.text) << c.version;
    EXPECT_EQ(f.lblBuild->text(), c.build) << c.version;
  }
}

TEST_F(AboutBoxTest, TextsAndOnlyOkVisible) {
  gstrVersion = "6.0.206";
  frmAbout_NEW f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  EXPECT_EQ(f.objectName(), "frmAbout_NEW");
  EXPECT_EQ(f.windowTitle(), "About Quorvex");
  EXPECT_EQ(f.lblTitle->text(), "Quorvex");
  EXPECT_EQ(f.lblWebAddress->text(), kProductWebAddress);
  EXPECT_EQ(f.lblAddress->text().split('\n').size(), 4);
  EXPECT_TRUE(f.lblAddress->text().endsWith(kFeedbackAddress));
  EXPECT_FALSE(f.lblCopyright->text().isEmpty());
  EXPECT_FALSE(f.lblDisclaimer->text().isEmpty());
  QStringList visibleButtons;
  for (QPushButton* b : f.findChildren<QPushButton*>())
    if (b->isVisible()) visibleButtons << b->objectName() + "=" + b->text();
  EXPECT_EQ(visibleButtons, QStringList{"cmdOK=&OK"});
  SaveShot(&f, "frmAbout_NEW");
  f.cmdOK->click();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(AboutBoxTest, OpeningTwiceShowsTheSameTexts) {
  auto texts = [] {
    frmAbout_NEW f;
    QStringList out{f.windowTitle()};
    for (QLabel* l : f.findChildren<QLabel*>()) out << l->objectName() + "=" + l->text();
    return out;
  };
  EXPECT_EQ(texts(), texts());
}

TEST_F(AboutBoxTest, WebAddressOpensTheTrimmedAddressAndStaysOpen) {
  frmAbout_NEW f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.lblWebAddress->setProperty("Tag", QString("  ") + kProductWebAddress + "  ");
  QTest::mouseClick(f.lblWebAddress, Qt::LeftButton);
  QTest::mouseClick(f.lblWebAddress, Qt::LeftButton);
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened[0].startsWith(kProductWebAddress)) << opened[0].toStdString();
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(AboutBoxTest, FailedBrowserLaunchIsReportedAndTheProgramGoesOn) {
  openSucceeds = false;
  frmAbout_NEW f;
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  f.lblWebAddress_Click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].prompt.startsWith("Error on launching URL: "));
  EXPECT_TRUE(f.isVisible());
}
