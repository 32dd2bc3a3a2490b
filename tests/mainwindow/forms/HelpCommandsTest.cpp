// The help beside the program: the build puts every page a Help command names
// there, each page's links reach pages that exist, and every Help command of
// the program opens an existing page in the browser (the request is caught
// here; no browser starts).
#include "MainWindowFixture.h"

#include "automation/forms/frmSaveCompRun.h"
#include "automation/forms/frmSaveComparison.h"
#include "compare/forms/frmListObjects.h"
#include "core/forms/CShellExecute.h"
#include "core/forms/HtmlHelp.h"
#include "datacompare/forms/frmIgnoreColumnsAdd.h"
#include "sqlserver/forms/frmAddServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString kHelpDir = QStringLiteral(QVX_HELP_DIR);

struct HelpTest : MainWindowTest {
  QList<QUrl> opened;
  ShellUrlOpener prevOpener;
  void SetUp() override {
    MainWindowTest::SetUp();
    prevOpener = SetShellUrlOpener([this](const QUrl& url) {
      opened << url;
      return true;
    });
  }
  void TearDown() override {
    SetShellUrlOpener(prevOpener);
    SetAppHelpFile(QString());
    MainWindowTest::TearDown();
  }
  // The page the last request opened, relative to the help folder.
  QString LastPage() const {
    if (opened.isEmpty()) return QString();
    const QString file = opened.last().toLocalFile();
    EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
    return QDir(kHelpDir).relativeFilePath(file);
  }
};

TEST_F(HelpTest, TheBuildPutsEveryPageBesideTheProgramWithLinksThatReachPages) {
  ASSERT_TRUE(QFileInfo(kHelpDir + "/index.html").isFile()) << kHelpDir.toStdString();
  for (qint32 topic : HelpTopics())
    EXPECT_TRUE(QFileInfo(kHelpDir + "/" + HelpPageOfTopic(topic)).isFile()) << topic;
  static const QRegularExpression href(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
  const QStringList pages = QDir(kHelpDir).entryList({"*.html"});
  EXPECT_GE(pages.size(), 10);
  for (const QString& page : pages) {
    QFile f(kHelpDir + "/" + page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("<title>")) << page.toStdString();
    for (auto it = href.globalMatch(text); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(QFileInfo(kHelpDir + "/" + target).isFile()) << page.toStdString() << " -> " << target.toStdString();
    }
  }
}

TEST_F(HelpTest, EveryHelpCommandOpensItsPage) {
  auto w = Open();
  SetAppHelpFile(kHelpDir + "/index.html");
  auto click = [](QWidget& d) {
    auto* help = d.findChild<QPushButton*>("cmdHelp");
    ASSERT_NE(help, nullptr) << d.metaObject()->className();
    help->click();
  };
  struct Case {
    const char* command;
    std::function<void()> run;
    const char* page;
  };
  const Case cases[] = {
      {"Help > Index", [&] { w->CommandBars_Execute(610); }, "index.html"},
      {"Help > Technical Support", [&] { w->CommandBars_Execute(630); }, "support.html"},
      {"toolbar Help", [&] { w->cmdHelp->click(); }, "index.html"},
      {"Add Server", [&] { frmAddServer d(w.get()); click(d); }, "add-server.html"},
      {"List Objects", [&] { frmListObjects d(w.get()); click(d); }, "list-objects.html"},
      {"Ignore Columns", [&] { frmIgnoreColumnsAdd d(w.get()); click(d); }, "ignore-columns.html"},
      {"Save Comparison", [&] { frmSaveComparison d(w.get()); click(d); }, "saved-comparisons.html"},
      {"Saved Comparisons", [&] { frmSaveCompRun d(w.get()); click(d); }, "saved-comparisons.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    opened.clear();
    boxes.clear();
    c.run();
    EXPECT_TRUE(boxes.isEmpty()) << (boxes.isEmpty() ? "" : boxes[0].prompt.toStdString());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(LastPage(), c.page);
  }
}

TEST_F(HelpTest, AMissingHelpIsSaidWithWhereItWasLookedFor) {
  auto w = Open();
  EXPECT_EQ(w->HelpFile(), gstrAppPath + "help/index.html");
  SetAppHelpFile(QDir(TestHome()).filePath("help/index.html"));  // nothing there
  for (qint32 id : {610, 630}) {
    boxes.clear();
    w->CommandBars_Execute(id);
    ASSERT_EQ(boxes.size(), 1) << id;
    EXPECT_TRUE(boxes[0].prompt.startsWith("The help was not found:\r\n" + AppHelpFile())) << id;
  }
  EXPECT_TRUE(opened.isEmpty());
}

}  // namespace
