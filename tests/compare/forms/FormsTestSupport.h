#pragma once
// Shared set-up of the comparison window tests: process-wide state reset,
// message boxes recorded (and answered), a watchdog that closes any window
// left open, and the helpers that act on a modal window once it is up.
#include <gtest/gtest.h>

#include "automation/modMCP.h"
#include "automation/modJSON.h"
#include "compare/modCompareGlobals.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <type_traits>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// The first visible top-level window with that object name (or of that class
// when the name is empty).
template <class W = QWidget>
W* VisibleWindow(const QString& name = QString()) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* t = qobject_cast<W*>(w); t && (name.isEmpty() || w->objectName() == name)) return t;
  }
  return nullptr;
}

// Owns the helpers' timers; each test ends by deleting what is left.
inline QObject& TestTimerOwner() {
  static QObject owner;
  return owner;
}

// Runs act once the window is up and its first activation has run.
template <class W = QWidget>
void WhenShown(const QString& name, std::type_identity_t<std::function<void(W*)>> act) {
  auto* timer = new QTimer(&TestTimerOwner());
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, name, act] {
    W* w = VisibleWindow<W>(name);
    if (!w) return;
    timer->stop();
    timer->deleteLater();
    act(w);
  });
  timer->start();
}

template <class T>
T* Child(QWidget* w, const QString& name) {
  T* c = w->findChild<T*>(name);
  EXPECT_NE(c, nullptr) << name.toStdString();
  return c;
}

// Answers the next file dialog with the path, once it has settled (it loads
// its folder after it shows and may reselect its proposed name meanwhile).
inline void AnswerFileDialog(const QString& path) {
  WhenShown<QFileDialog>(QString(), [path](QFileDialog* d) {
    QTimer::singleShot(150, d, [d, path] {
      if (auto* list = d->findChild<QAbstractItemView*>(QStringLiteral("listView")))
        list->clearSelection();
      if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) edit->setText(path);
      static_cast<QDialog*>(d)->accept();  // QFileDialog::accept would check the choice
    });
  });
}

inline void Click(QWidget* w, const QString& button) {
  if (auto* b = Child<QAbstractButton>(w, button)) b->click();
}

// A picture of the window in the build tree, for people to look at.
inline void SaveShot(QWidget* w, const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/widget-shots");
  QDir().mkpath(dir);
  EXPECT_TRUE(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    gstrReportText.clear();
    gstrResultsJson.clear();
    gstrJsonOut.clear();
    gblnAutoClose = false;
    gblnAnalyzeConstraints = false;
    gblnCancel = false;
    gstrDataFolder = TestHome() + QLatin1Char('/');
    gstrIniComps = TestHome() + QStringLiteral("/qvx_comps.ini");
    m_prevBox = SetMsgBoxHandler([this](const MsgBoxRequest& r) {
      boxes.append(r);
      if (onBox) return onBox(r);
      return r.defaultAnswer();
    });
    m_prevError = SetLogErrorHandler([this](const ErrorReportArgs& a) { errors.append(a); });
    // Nothing may hang: whatever is still open after a while is closed.
    m_watchdog = new QTimer;
    m_watchdog->setSingleShot(true);
    QObject::connect(m_watchdog, &QTimer::timeout, [this] {
      timedOut = true;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->done(QDialog::Rejected);
    });
    m_watchdog->start(15000);
  }

  void TearDown() override {
    delete m_watchdog;
    qDeleteAll(TestTimerOwner().children());
    EXPECT_FALSE(timedOut) << "a window waited for an answer nobody gave";
    SetMsgBoxHandler(m_prevBox);
    SetLogErrorHandler(m_prevError);
    gstrJsonOut.clear();
    gblnCancel = false;
  }

  QList<MsgBoxRequest> boxes;
  QList<ErrorReportArgs> errors;
  std::function<MsgBoxResult(const MsgBoxRequest&)> onBox;
  bool timedOut = false;

 private:
  MsgBoxHandler m_prevBox;
  ErrorHandler m_prevError;
  QTimer* m_watchdog = nullptr;
};
