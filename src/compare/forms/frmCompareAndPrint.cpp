#include "compare/forms/frmCompareAndPrint.h"

#include "core/forms/BusyDots.h"
#include "automation/modCmdLine.h"
#include "automation/modMCP.h"
#include "compare/modCompareAll.h"
#include "compare/modCompareGlobals.h"
#include "core/ScreenPointer.h"
#include "core/forms/DialogButtons.h"
#include "core/forms/modForms.h"
#include "core/forms/modPVListBox.h"
#include "core/forms/modSupport_Paint.h"
#include "core/mdlLog.h"
#include "core/modDateTime.h"
#include "core/modStrings.h"
#include "platform/widgets/PVListBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <exception>

namespace {

constexpr qint32 kCircleColor = 0xFDE8C4;


}  // namespace

bool ShowCompareAndPrint(CompareAndPrintHost& host, const CompareAndPrintShowUpArgs& args, QWidget* parent) {
  // A fresh window per run: nothing carries over from the last one.
  auto* frm = new frmCompareAndPrint(parent);
  const bool result = frm->ShowUp(host, args);
  delete frm;
  return result;
}

frmCompareAndPrint::frmCompareAndPrint(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCompareAndPrint"));
  setWindowTitle(QStringLiteral("Print All Tables"));
  setFont(QFont(QStringLiteral("Segoe UI"), 9));

  lblCurProcName = new QLabel(this);
  lblCurProcName->setObjectName(QStringLiteral("lblCurProcName"));
  lblCurProcName->setAlignment(Qt::AlignCenter);

  QWidget* indicator = CreateBusyDots(this, Shape1, dot);
  lblTime = new QLabel(QStringLiteral("00:00:00"), this);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  lblTime->setAlignment(Qt::AlignCenter);

  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), picBottom);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setToolTip(QStringLiteral("Unload form (Esc)"));
  cmdCancel->setAutoDefault(false);
  cmdCancel->installEventFilter(this);
  LayOutButtonBar(picBottom, {}, {cmdCancel});

  auto* v = new QVBoxLayout(this);
  v->addWidget(lblCurProcName);
  v->addWidget(indicator, 0, Qt::AlignCenter);
  v->addWidget(lblTime);
  v->addStretch();
  v->addWidget(picBottom);
  setFixedSize(320, 170);

  tmrStatus = CreateNamedTimer(this, "tmrStatus", 100, [this] { tmrStatus_Timer(); });
  tmrFormActivate = CreateNamedTimer(this, "tmrFormActivate", 500, [this] { tmrFormActivate_Timer(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

frmCompareAndPrint::~frmCompareAndPrint() = default;

bool frmCompareAndPrint::ShowUp(CompareAndPrintHost& host, const CompareAndPrintShowUpArgs& args) {
  m_host = &host;
  m_args = args;
  Form_Load();
  exec();
  return false;
}

bool frmCompareAndPrint::isRunning() const { return tmrStatus->isActive(); }

void frmCompareAndPrint::Form_Load() {
  SetScreenPointer(vbHourglass);
  lblCurProcName->clear();
  PaintProgressCircle(this, kCircleColor);
  if (IsJsonOutputMode())
    move(-30000, -30000);
  else
    CenterForm(*this);
  // A command-line run gets no activation of its own.
  if (IsCommandLineMode()) tmrFormActivate->start();
}

void frmCompareAndPrint::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated) QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void frmCompareAndPrint::tmrFormActivate_Timer() {
  tmrFormActivate->stop();
  QApplication::processEvents();
  Form_Activate();
}

void frmCompareAndPrint::Form_Activate() {
  if (mblnActivated || !m_host) return;
  mblnActivated = true;
  tmrStatus->start();
  CompareAndPrint();
}

void frmCompareAndPrint::CompareAndPrint() {
  try {
    m_start = QDateTime::currentDateTime();
    PVListBox& source = m_host->pvlSqlObj(0);
    PVListBox& target = m_host->pvlSqlObj(1);
    for (qint32 i = 0; i < m_args.plngSourceCount; ++i) {
      if (gblnCancel) break;
      UpdateTime();
      source.setSelected(i, true);
      QApplication::processEvents();
      const QString name = source.subItem(i, 0);
      lblCurProcName->setText(name);
      QApplication::processEvents();
      QString rest;
      if (name.isEmpty() || GetLastWord(name, rest, QStringLiteral(".")).isEmpty()) continue;
      // A table without a namesake is skipped: no comparison, no wait.
      if (SelectItemInPVListBoxByText(target, name, false, false) < 0) continue;
      QApplication::processEvents();
      if (gblnCancel) break;
      m_host->CompareSelProcs(false, QString(), QString());
      QApplication::processEvents();
      if (gblnCancel) break;
      WaitSeconds(1);
    }
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("frmCompareAndPrint"),
             QStringLiteral("CompareAndPrint"), QString());
  }
  tmrStatus->stop();
  done(QDialog::Rejected);
}

void frmCompareAndPrint::UpdateTime() {
  lblTime->setText(ElapsedTimeText(m_start.isValid() ? m_start : QDateTime::currentDateTime(),
                                   QDateTime::currentDateTime()));
  QApplication::processEvents();
}

void frmCompareAndPrint::tmrStatus_Timer() {
  dot[m_step]->setVisible(!dot[m_step]->isVisible());
  m_step = m_step == 14 ? 0 : m_step + 1;
  UpdateTime();
}

void frmCompareAndPrint::cmdCancel_Click() {
  QApplication::processEvents();
  if (tmrStatus->isActive())
    gblnCancel = true;  // the run stops at its next check
  else
    done(QDialog::Rejected);
}

bool frmCompareAndPrint::eventFilter(QObject* watched, QEvent* e) {
  if (watched == cmdCancel && e->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    cmdCancel_Click();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void frmCompareAndPrint::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    if (!IsJsonOutputMode()) cmdCancel_Click();
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmCompareAndPrint::done(int r) {
  // The window cannot be closed under a running comparison; Cancel asks it to stop.
  if (tmrStatus->isActive()) return;
  Form_Unload();
  QDialog::done(r);
}

void frmCompareAndPrint::Form_Unload() {
  tmrStatus->stop();
  tmrFormActivate->stop();
  SetScreenPointer(vbDefault);
  m_host = nullptr;
}
