#include <gtest/gtest.h>

#include "core/forms/CFileDialog.h"
#include "core/forms/modBrowseDirectorysOnly.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the file dialog as soon as it is open.
void OnDialog(std::function<void(QFileDialog*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dlg = qobject_cast<QFileDialog*>(w); dlg && dlg->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(dlg);
        return;
      }
    }
  });
  timer->start();
}

QString MakeFile(const QString& name) {
  const QString path = QDir(TestHome()).filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  return path;
}

TEST(CFileDialog, NameFilterCases) {
  struct Case { const char* filter; QStringList expected; };
  const Case cases[] = {
      {"Text files|*.txt", {"Text files (*.txt)"}},
      {"Text (*.txt)|*.txt", {"Text (*.txt)"}},
      {"Data|*.csv;*.txt|All files|*.*", {"Data (*.csv *.txt)", "All files (*)"}},
      {"*.*", {"*.* (*)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CFileDialog::NameFilters(c.filter), c.expected) << c.filter;
}

TEST(CFileDialog, OpenShowsPresetAndReturnsTheChoice) {
  ResetTestHome();
  MakeFile("a.txt");
  const QString b = MakeFile("b.txt");
  CFileDialog fd;
  fd.SetFilter("Text files|*.txt");
  fd.SetDialogTitle("Pick a file");
  fd.SetFileName(QDir(TestHome()).filePath("a.txt"));
  fd.SetFlags(OFN_FILEMUSTEXIST);
  QString shownName, title;
  QStringList filters;
  OnDialog([&](QFileDialog* dlg) {
    title = dlg->windowTitle();
    filters = dlg->nameFilters();
    if (auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit")) shownName = edit->text();
    dlg->selectFile(b);
    static_cast<QDialog*>(dlg)->accept();  // QFileDialog::accept checks the choice
  });
  ASSERT_TRUE(fd.Show(true));
  EXPECT_EQ(title, "Pick a file");
  EXPECT_EQ(filters, QStringList({"Text files (*.txt)"}));
  EXPECT_EQ(shownName, "a.txt");
  EXPECT_EQ(fd.FileName(), QDir::toNativeSeparators(b));
  EXPECT_EQ(fd.FileTitle(), "b.txt");
}

TEST(CFileDialog, CancelledSaveKeepsThePreset) {
  ResetTestHome();
  CFileDialog fd;
  fd.SetFileName(QDir(TestHome()).filePath("Report.txt"));
  fd.SetFileTitle("Report.txt");
  OnDialog([](QFileDialog* dlg) { dlg->reject(); });
  EXPECT_FALSE(fd.Show(false));
  EXPECT_EQ(fd.FileName(), QDir(TestHome()).filePath("Report.txt"));
  EXPECT_EQ(fd.FileTitle(), "Report.txt");
}

TEST(CFileDialog, SaveAddsDefaultExtension) {
  ResetTestHome();
  CFileDialog fd;
  fd.SetDefaultExt(".json");
  fd.SetInitialDir(TestHome());
  fd.SetFlags(2054);
  bool confirmsOverwrite = false;
  OnDialog([&](QFileDialog* dlg) {
    confirmsOverwrite = !dlg->testOption(QFileDialog::DontConfirmOverwrite);
    dlg->selectFile(QDir(TestHome()).filePath("result"));
    static_cast<QDialog*>(dlg)->accept();  // QFileDialog::accept checks the choice
  });
  ASSERT_TRUE(fd.Show(false));
  EXPECT_TRUE(confirmsOverwrite);
  EXPECT_EQ(fd.FileName(), QDir::toNativeSeparators(QDir(TestHome()).filePath("result.json")));
  EXPECT_EQ(fd.FileTitle(), "result.json");
}

TEST(BrowseForFolder, ReturnsChosenFolderOrEmptyWhenCancelled) {
  ResetTestHome();
  const QString sub = QDir(TestHome()).filePath("Scripts");
  ASSERT_TRUE(QDir().mkpath(sub));
  QString startDir;
  OnDialog([&](QFileDialog* dlg) {
    startDir = dlg->directory().absolutePath();
    dlg->selectFile(sub);
    static_cast<QDialog*>(dlg)->accept();  // QFileDialog::accept checks the choice
  });
  EXPECT_EQ(BrowseForFolder(nullptr, "Select a folder", TestHome()), QDir::toNativeSeparators(sub));
  EXPECT_EQ(startDir, QDir(TestHome()).absolutePath());

  OnDialog([](QFileDialog* dlg) { dlg->reject(); });
  EXPECT_EQ(BrowseForFolder(nullptr, "Select a folder", TestHome()), "");
}

}  // namespace
