#include <gtest/gtest.h>

#include "core/forms/mdlMain_Files.h"
#include "core/forms/mdlMisc_Notepad.h"
#include "core/forms/modFont.h"
#include "core/forms/modSupport_Paint.h"
#include "core/forms/modThemes_Paint.h"
#include "core/mdlLog.h"
#include "core/modThemes.h"
#include "platform/msgbox/MsgBox.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

namespace {


// A wizard header with the pictures and labels the theme painter reaches by name.
struct WizardHeader {
  QWidget form;
  QLabel* lblSource = nullptr;
  QLabel* lblTarget = nullptr;
  QWidget* picRound = nullptr;
  QWidget* picTrangleJpg = nullptr;
  QWidget* picLightBlueRight = nullptr;
  QWidget* picTopLeft = nullptr;

  WizardHeader() {
    auto make = [this](const char* name) {
      auto* w = new QWidget(&form);
      w->setObjectName(name);
      return w;
    };
    picTopLeft = make("picTopLeft");
    make("picTopRight");
    picRound = make("picRound");
    picTrangleJpg = make("picTrangleJpg");
    picTrangleJpg->move(300, 10);
    picLightBlueRight = make("picLightBlueRight");
    for (const char* name : {"lblSource", "lblServerSource", "lblDatabaseSource", "lblTableSource", "lblTarget",
                             "lblServerTarget", "lblDatabaseTarget", "lblTableTarget"}) {
      auto* l = new QLabel(&form);
      l->setObjectName(name);
    }
    lblSource = form.findChild<QLabel*>("lblSource");
    lblTarget = form.findChild<QLabel*>("lblTarget");
  }
};

class CoreForms : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    prevBox_ = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes_ << r;
      return vbOK;
    });
    prevLog_ = SetLogErrorHandler([this](const ErrorReportArgs& a) { errors_ << a; });
  }
  void TearDown() override {
    SetMsgBoxHandler(prevBox_);
    SetLogErrorHandler(prevLog_);
    glngTheme = 1;
  }

  MsgBoxHandler prevBox_;
  ErrorHandler prevLog_;
  QList<MsgBoxRequest> boxes_;
  QList<ErrorReportArgs> errors_;
};

}  // namespace

TEST_F(CoreForms, ThemeOneMakesTheHeaderWhiteAndHidesThePictures) {
  WizardHeader w;
  glngTheme = 1;
  PaintForm(&w.form);
  EXPECT_EQ(w.picTopLeft->palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(w.lblSource->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(w.lblTarget->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_TRUE(w.picRound->isHidden());
  EXPECT_TRUE(w.picTrangleJpg->isHidden());
  EXPECT_TRUE(w.picLightBlueRight->isHidden());
  EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(CoreForms, OtherThemesColourMoveOrLeaveAlone) {
  WizardHeader w;
  glngTheme = 2;
  PaintForm(&w.form);
  EXPECT_EQ(w.picTopLeft->palette().color(QPalette::Window), QColor(0x2B, 0x5E, 0x9D));
  EXPECT_EQ(w.lblSource->palette().color(QPalette::WindowText), QColor(Qt::white));
  EXPECT_FALSE(w.picRound->isHidden());
  EXPECT_EQ(w.picRound->pos(), QPoint(300, -4));
  EXPECT_TRUE(w.picTrangleJpg->isHidden());

  WizardHeader untouched;
  const QPalette before = untouched.picTopLeft->palette();
  glngTheme = 7;
  PaintForm(&untouched.form);
  EXPECT_EQ(untouched.picTopLeft->palette(), before);
  EXPECT_FALSE(untouched.picRound->isHidden());

  QWidget bare;
  glngTheme = 1;
  PaintForm(&bare);
  EXPECT_FALSE(errors_.isEmpty());
  EXPECT_EQ(errors_.at(0).pstrModuleName, "modThemes");
}

TEST_F(CoreForms, MaintainFontsLeavesGridsAndEditorsAlone) {
  QWidget form;
  auto* label = new QLabel("x", &form);
  auto* button = new QPushButton("ok", &form);
  auto* grid = new QTableView(&form);
  auto* editor = new QsciScintilla(&form);
  QFont big(QStringLiteral("Courier"));
  big.setPointSize(15);
  grid->setFont(big);
  const QFont editorFont = editor->font();

  MaintainFonts_Gen(&form);
  EXPECT_EQ(label->font().family(), "MS Sans Serif");
  EXPECT_EQ(label->font().pointSize(), 8);
  EXPECT_EQ(button->font().pointSize(), 8);
  EXPECT_EQ(form.font().pointSize(), 8);
  EXPECT_EQ(grid->font(), big);
  EXPECT_EQ(editor->font(), editorFont);
}

TEST_F(CoreForms, FontExistsIgnoresCase) {
  const QStringList families = QFontDatabase::families();
  QStringList fonts;
  GetFonts(fonts);
  ASSERT_FALSE(fonts.isEmpty());
  if (families.isEmpty()) {
    EXPECT_TRUE(FontExists(""));
  } else {
    EXPECT_TRUE(FontExists(families.first().toUpper()));
    EXPECT_FALSE(FontExists(""));
  }
  EXPECT_FALSE(FontExists("No Such Font Family 123"));
}

TEST_F(CoreForms, ProgressCircleColoursEveryShape) {
  QWidget dlg;
  QList<QWidget*> shapes;
  for (const QString& name : QStringList{"Shape1", "dot_0", "dot_7", "dot_14"}) {
    shapes << new QWidget(&dlg);
    shapes.back()->setObjectName(name);
  }
  PaintProgressCircle(&dlg, 0xFDE8C4);
  for (QWidget* s : shapes) {
    EXPECT_EQ(s->palette().color(QPalette::Window), QColor(196, 232, 253)) << s->objectName().toStdString();
    EXPECT_EQ(s->palette().color(QPalette::WindowText), QColor(196, 232, 253));
  }
  ASSERT_FALSE(errors_.isEmpty());  // the dots this dialog lacks
  EXPECT_EQ(errors_.at(0).pstrProcName, "PaintProgressCircle");
}

TEST_F(CoreForms, NotepadGetsATemporaryFileWithTheTrimmedText) {
  QString opened;
  QByteArray content;
  auto prev = SetNotepadOpener([&](const QString& path) {
    opened = path;
    content = readBytes(path);
    return true;
  });
  SendTextToNotepad(nullptr, "   ", TestHome());
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_.at(0).prompt, "There is nothing to send to the text editor.");
  EXPECT_EQ(boxes_.at(0).icon(), vbInformation);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(QDir(TestHome()).entryList(QDir::Files).isEmpty());

  SendTextToNotepad(nullptr, "  report text\r\nline 2  ", TestHome());
  EXPECT_TRUE(opened.startsWith(TestHome() + "/"));
  EXPECT_EQ(content, "report text\r\nline 2");
  EXPECT_EQ(boxes_.size(), 1);

  SetNotepadOpener([](const QString&) { return false; });
  const QString other = TestHome() + "/other/";
  QDir().mkdir(other);
  SendTextToNotepad(nullptr, "x", other);
  ASSERT_EQ(boxes_.size(), 2);
  // No raw code: what failed, and where the text is kept.
  const QStringList kept = QDir(other).entryList(QDir::Files);
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(boxes_.at(1).prompt, "The text could not be opened in the desktop's text editor: no program is set up "
                                 "to open .txt files.\r\n\r\nThe text is saved in the file\r\n'" +
                                     QDir::toNativeSeparators(other + kept.at(0)) + "'");
  EXPECT_EQ(readBytes(other + kept.at(0)), "x");
  SetNotepadOpener(prev);
}

TEST_F(CoreForms, CopyToFileWithPresetPathWritesWithoutDialog) {
  QString written = "stale";
  const QString path = TestHome() + "/Report.txt";
  EXPECT_TRUE(CopyToFile("  the report  ", "Report", nullptr, written, path));
  EXPECT_EQ(written, path);
  EXPECT_EQ(readBytes(path), "the report");

  EXPECT_FALSE(CopyToFile("   ", "Report", nullptr, written, TestHome() + "/empty.txt"));
  EXPECT_EQ(written, "");
  EXPECT_FALSE(QFile::exists(TestHome() + "/empty.txt"));

  EXPECT_FALSE(CopyToFile("x", "Report", nullptr, written, TestHome() + "/no/dir/r.txt"));
  EXPECT_EQ(written, "");
  ASSERT_EQ(errors_.size(), 1);
  EXPECT_EQ(errors_.at(0).pstrModuleName, "mdlMain");
  EXPECT_EQ(errors_.at(0).pstrProcName, "CopyToFile");
}
