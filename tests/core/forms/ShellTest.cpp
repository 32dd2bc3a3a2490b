#include <gtest/gtest.h>

#include "core/forms/CShellExecute.h"
#include "core/forms/HtmlHelp.h"
#include "core/forms/mdlMisc_Shell.h"
#include "platform/msgbox/MsgBox.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <vector>

namespace {

// Records what would have been opened or started; nothing is launched.
class Shell : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    prevOpener = SetShellUrlOpener([this](const QUrl& url) {
      opened.push_back(url);
      return openerResult;
    });
    prevStarter = SetShellProgramStarter([this](const QString& program, const QStringList& args,
                                                const QString& folder, qint64* pid) {
      started.push_back({program, args, folder});
      *pid = 0;
      return true;
    });
    prevBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes.push_back(r);
      return vbOK;
    });
  }
  void TearDown() override {
    SetShellUrlOpener(prevOpener);
    SetShellProgramStarter(prevStarter);
    SetMsgBoxHandler(prevBox);
  }
  QString MakeFile(const QString& name) {
    const QString path = QDir(TestHome()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }

  struct Start { QString program; QStringList args; QString folder; };
  bool openerResult = true;
  std::vector<QUrl> opened;
  std::vector<Start> started;
  std::vector<MsgBoxRequest> boxes;
  ShellUrlOpener prevOpener;
  ShellProgramStarter prevStarter;
  MsgBoxHandler prevBox;
};

TEST_F(Shell, OpenUrlFailureShowsCodeAndGoesOn) {
  openerResult = false;
  OpenURL(nullptr, "https://example.com/page", false);
  bool reachedNextStatement = true;  // the program was not ended
  ASSERT_TRUE(reachedNextStatement);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), "https://example.com/page?src=qvx#");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].prompt, "Error on launching URL: 31");
  EXPECT_EQ(boxes[0].style, vbOKOnly);
  EXPECT_EQ(boxes[0].title, "Quorvex");
}

TEST_F(Shell, OpenUrlWithoutTagAndSuccessShowsNothing) {
  OpenURL(nullptr, "https://example.com/report", true);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].toString(), "https://example.com/report");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Shell, LaunchResultsAndWhatIsOpened) {
  const QString doc = MakeFile("report.html");
  struct Case { const char* name; std::function<qint32(CShellExecute&)> call; bool ok; qint32 code; QString url; };
  const std::vector<Case> cases = {
      {"url", [](CShellExecute& s) { return s.LaunchURL(nullptr, "https://example.com", 1); }, true, -1, "https://example.com"},
      {"url no handler", [](CShellExecute& s) { return s.LaunchURL(nullptr, "https://example.com", 1); }, false, SE_ERR_NOASSOC, "https://example.com"},
      {"missing file", [](CShellExecute& s) { return s.LaunchURL(nullptr, "/no/such/file.txt", 1); }, true, SE_ERR_FNF, ""},
      {"document", [&](CShellExecute& s) { return s.LaunchDocument(nullptr, "report.html", TestHome(), 10); }, true, -1, QUrl::fromLocalFile(doc).toString()},
      {"document without handler", [&](CShellExecute& s) { return s.LaunchDocument(nullptr, doc, "", 10); }, false, SE_ERR_NOASSOC, QUrl::fromLocalFile(doc).toString()},
      {"mail", [](CShellExecute& s) { return s.LaunchEmail(nullptr, "a@b.example", 1); }, true, -1, "mailto:a@b.example"},
      {"folder", [](CShellExecute& s) { return s.LaunchFolder(nullptr, TestHome(), 1); }, true, -1, QUrl::fromLocalFile(TestHome()).toString()},
      {"missing folder", [](CShellExecute& s) { return s.Explore(nullptr, "/no/such/folder", 1); }, true, SE_ERR_FNF, ""},
      {"file is no folder", [&](CShellExecute& s) { return s.Explore(nullptr, doc, 1); }, true, SE_ERR_FNF, ""},
  };
  for (const Case& c : cases) {
    opened.clear();
    openerResult = c.ok;
    CShellExecute shell;
    EXPECT_EQ(c.call(shell), c.code) << c.name;
    EXPECT_FALSE(shell.StillExecuting()) << c.name;
    if (c.url.isEmpty()) {
      EXPECT_TRUE(opened.empty()) << c.name;
    } else {
      ASSERT_EQ(opened.size(), 1u) << c.name;
      EXPECT_EQ(opened[0].toString(), c.url) << c.name;
    }
  }
}

TEST_F(Shell, LaunchProgramSplitsParametersAndFindsThePath) {
  CShellExecute shell;
  EXPECT_EQ(shell.LaunchProgram(nullptr, "sh", "\"a b\" c", TestHome(), 1), -1);
  ASSERT_EQ(started.size(), 1u);
  EXPECT_TRUE(started[0].program.endsWith("/sh"));
  EXPECT_EQ(started[0].args, QStringList({"a b", "c"}));
  EXPECT_EQ(started[0].folder, TestHome());
  EXPECT_EQ(shell.LaunchProgram(nullptr, "no-such-program-qvx", "", "", 1), SE_ERR_FNF);
}

TEST_F(Shell, StillExecutingFollowsTheStartedProgram) {
  qint64 pid = 0;
  SetShellProgramStarter([&](const QString& program, const QStringList& args, const QString& folder, qint64* p) {
    const bool ok = QProcess::startDetached(program, args, folder, p);
    pid = *p;
    return ok;
  });
  CShellExecute shell;
  EXPECT_FALSE(shell.StillExecuting());
  ASSERT_EQ(shell.LaunchProgram(nullptr, "sleep", "30", "", 1), -1);
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(shell.StillExecuting());
  ::kill(pid_t(pid), SIGKILL);
  for (int i = 0; i < 200 && shell.StillExecuting(); ++i) QThread::msleep(10);
  EXPECT_FALSE(shell.StillExecuting());
}

TEST_F(Shell, HelpOpensTheTopicsPageOrSaysWhyNot) {
  QDir(TestHome()).mkpath("help");
  SetAppHelpFile(QDir(TestHome()).filePath("help/index.html"));
  EXPECT_FALSE(ShowHelpTopic(nullptr, 60));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].prompt.startsWith("The help was not found:\r\n" + AppHelpFile())) << boxes[0].prompt.toStdString();
  EXPECT_TRUE(opened.empty());

  MakeFile("help/index.html");
  EXPECT_TRUE(ShowHelpTopic(nullptr, 60));  // its page is missing: the contents
  MakeFile("help/add-server.html");
  EXPECT_TRUE(ShowHelpTopic(nullptr, 60));
  EXPECT_TRUE(ShowHelpTopic(nullptr, 12345));  // no page of its own
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], QUrl::fromLocalFile(AppHelpFile()));
  EXPECT_EQ(opened[1], QUrl::fromLocalFile(QDir(TestHome()).filePath("help/add-server.html")));
  EXPECT_EQ(opened[2], QUrl::fromLocalFile(AppHelpFile()));

  openerResult = false;
  EXPECT_FALSE(ShowHelpTopic(nullptr, 10));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].prompt.startsWith("No web browser is set up to show the help:"));
  SetAppHelpFile(QString());
}

}  // namespace
