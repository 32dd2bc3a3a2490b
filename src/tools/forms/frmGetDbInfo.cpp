#include "tools/forms/frmGetDbInfo.h"

#include "core/forms/BusyDots.h"
#include "core/ScreenPointer.h"
#include "core/forms/modForms.h"
#include "core/forms/modSupport_Paint.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>
#include <exception>

namespace {

constexpr qint32 kIndicatorColor = 0xFDE8C4;


}  // namespace

frmGetDbInfo::frmGetDbInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmGetDbInfo"));
  setWindowTitle(QStringLiteral("Analyzing Database"));

  auto* steps = new QVBoxLayout;
  for (int i = 0; i < 7; ++i) {
    lblComparing[i] = new QLabel(this);
    lblComparing[i]->setObjectName(Indexed("lblComparing", i));
    lblComparing[i]->setTextFormat(Qt::PlainText);
    lblComparing[i]->hide();
    steps->addWidget(lblComparing[i]);
  }
  lblComparing[6]->setMinimumWidth(220);
  steps->addStretch();

  QWidget* indicator = CreateBusyDots(this, Shape1, dot);
  lblTime = new QLabel(QStringLiteral("00:00:00"), this);
  lblTime->setObjectName(QStringLiteral("lblTime"));
  auto* busy = new QVBoxLayout;
  busy->addWidget(indicator, 0, Qt::AlignHCenter);
  busy->addWidget(lblTime, 0, Qt::AlignHCenter);
  busy->addStretch();

  auto* top = new QHBoxLayout;
  top->addLayout(steps, 1);
  top->addLayout(busy);

  cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setToolTip(QStringLiteral("Unload form (Esc)"));
  cmdCancel->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(cmdCancel);
  bottom->addStretch();

  auto* v = new QVBoxLayout(this);
  v->addLayout(top, 1);
  v->addLayout(bottom);
  resize(380, 230);

  tmrStatus = CreateNamedTimer(this, "tmrStatus", 100, [this] { tmrStatus_Timer(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

  PaintProgressCircle(this, kIndicatorColor);
  CenterForm(*this);
}

void frmGetDbInfo::ShowUp(qint32 penmServerIndex, const QString& pstrDbName, QWidget* parent) {
  frmGetDbInfo form(parent);
  form.menmServerIndex = penmServerIndex == 1 ? 1 : 0;
  form.mstrDbName = pstrDbName;
  form.exec();
}

void frmGetDbInfo::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated) {
    mblnActivated = true;
    QTimer::singleShot(0, this, [this] { GetDbInfo(); });
  }
}

void frmGetDbInfo::GetDbInfo() {
  SetScreenPointer(vbHourglass);
  m_start = QDateTime::currentDateTime();
  tmrStatus->start();
  try {
    QString report;
    if (::GetDbInfo(gt_Serv[menmServerIndex], mstrDbName, menmServerIndex, gblnIgnoreSysObjects, QDate::currentDate(),
                    *this, report))
      gstrReportText = report;
  } catch (const std::exception& e) {
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("frmGetDbInfo"), QStringLiteral("GetDbInfo"));
  }
  lblComparing[6]->hide();
  tmrStatus->stop();
  QApplication::processEvents();
  SetScreenPointer(vbDefault);
  accept();
}

bool frmGetDbInfo::Cancelled() {
  ShowElapsed();
  return mblnCancel;
}

void frmGetDbInfo::ShowName(const QString& pstrName) { lblComparing[6]->setText(pstrName); }

void frmGetDbInfo::StepStarted(qint32 step, const QString& caption) {
  if (step < 0 || step > 5) return;
  lblComparing[step]->setText(caption);
  lblComparing[step]->show();
  lblComparing[6]->clear();
  lblComparing[6]->show();
}

void frmGetDbInfo::StepFinished(qint32 step) {
  if (step < 0 || step > 5) return;
  lblComparing[step]->setText(lblComparing[step]->text() + QStringLiteral(" Finished"));
}

void frmGetDbInfo::ShowElapsed() {
  if (!m_start.isValid()) return;
  const qint64 secs = m_start.secsTo(QDateTime::currentDateTime());
  lblTime->setText(QStringLiteral("%1:%2:%3")
                       .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                       .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                       .arg(secs % 60, 2, 10, QLatin1Char('0')));
}

void frmGetDbInfo::tmrStatus_Timer() {
  dot[m_dotIndex]->setVisible(!dot[m_dotIndex]->isVisible());
  m_dotIndex = m_dotIndex == 14 ? 0 : m_dotIndex + 1;
  ShowElapsed();
}

void frmGetDbInfo::cmdCancel_Click() {
  if (tmrStatus->isActive())
    mblnCancel = true;
  else
    reject();
}

void frmGetDbInfo::done(int r) {
  if (tmrStatus->isActive()) {
    mblnCancel = true;
    return;
  }
  QDialog::done(r);
}

void frmGetDbInfo::closeEvent(QCloseEvent* e) {
  // The window cannot go away under a running list.
  if (tmrStatus->isActive()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void frmGetDbInfo::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    cmdCancel_Click();
    return;
  }
  QDialog::keyPressEvent(e);
}
