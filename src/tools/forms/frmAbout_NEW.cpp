#include "tools/forms/frmAbout_NEW.h"

#include "core/forms/DialogButtons.h"
#include "core/forms/mdlMisc_Shell.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The numbers of gstrVersion ("6.0.206", revision padded to three digits);
// the built-in version until start-up has set it.
void VersionNumbers(qint32& major, qint32& minor, qint32& revision) {
  major = kVersionMajor;
  minor = kVersionMinor;
  revision = kVersionRevision;
  const QStringList parts = gstrVersion.split(QLatin1Char('.'));
  if (parts.size() != 3) return;
  bool ok[3] = {};
  const qint32 n[3] = {parts[0].toInt(&ok[0]), parts[1].toInt(&ok[1]), parts[2].toInt(&ok[2])};
  if (!ok[0] || !ok[1] || !ok[2]) return;
  major = n[0];
  minor = n[1];
  revision = n[2];
}

QLabel* Label(QWidget* parent, const char* name, bool wrap = false) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(wrap);
  return l;
}

}  // namespace

frmAbout_NEW::frmAbout_NEW(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout_NEW"));

  picCont = new QWidget(this);
  picCont->setObjectName(QStringLiteral("picCont"));
  picProgLogo = Label(picCont, "picProgLogo");
  picProgLogo->setPixmap(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
  picCompanyLogo = Label(picCont, "picCompanyLogo");
  picCompanyLogo->setPixmap(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
  lblTitle = Label(picCont, "lblTitle");
  QFont big = lblTitle->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.6);
  lblTitle->setFont(big);
  lblVersion = Label(picCont, "lblVersion");
  lblBuild = Label(picCont, "lblBuild");
  lblWebAddress = Label(picCont, "lblWebAddress");
  lblWebAddress->setCursor(Qt::PointingHandCursor);
  QPalette link = lblWebAddress->palette();
  link.setColor(QPalette::WindowText, link.color(QPalette::Link));
  lblWebAddress->setPalette(link);
  QFont underlined = lblWebAddress->font();
  underlined.setUnderline(true);
  lblWebAddress->setFont(underlined);
  lblWebAddress->installEventFilter(this);
  lblAddress = Label(picCont, "lblAddress");
  lblCopyright = Label(picCont, "lblCopyright", true);
  lblDisclaimer = Label(picCont, "lblDisclaimer", true);
  lblDeveloped = Label(picCont, "lblDeveloped", true);
  lblDeveloped->setText(QStringLiteral("Developed for the people who look after SQL Server databases."));

  auto* heading = new QVBoxLayout;
  heading->addWidget(lblTitle);
  heading->addWidget(lblVersion);
  heading->addWidget(lblBuild);
  heading->addWidget(lblWebAddress);
  auto* top = new QHBoxLayout;
  top->addWidget(picProgLogo, 0, Qt::AlignTop);
  top->addLayout(heading, 1);
  auto* maker = new QHBoxLayout;
  maker->addWidget(picCompanyLogo, 0, Qt::AlignTop);
  maker->addWidget(lblAddress, 1);
  auto* content = new QVBoxLayout(picCont);
  content->addLayout(top);
  content->addSpacing(8);
  content->addLayout(maker);
  content->addWidget(lblCopyright);
  content->addWidget(lblDeveloped);
  content->addWidget(lblDisclaimer);

  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  cmdOtherPrograms = MakeDialogButton(picBottom, QStringLiteral("cmdOtherPrograms"), QStringLiteral("&Other Programs"));
  cmdProgramInfo = MakeDialogButton(picBottom, QStringLiteral("cmdProgramInfo_0"), QStringLiteral("&Program Info"));
  cmdCredits = MakeDialogButton(picBottom, QStringLiteral("cmdCredits_1"), QStringLiteral("&Credits"));
  cmdOK = MakeDialogButton(picBottom, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
  cmdOK->setDefault(true);
  auto* bottom = new QHBoxLayout(picBottom);
  bottom->addWidget(cmdOtherPrograms);
  bottom->addWidget(cmdProgramInfo);
  bottom->addWidget(cmdCredits);
  bottom->addStretch();
  bottom->addWidget(cmdOK);

  auto* v = new QVBoxLayout(this);
  v->addWidget(picCont, 1);
  v->addWidget(picBottom);
  setMinimumWidth(420);

  connect(cmdOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(cmdProgramInfo, &QPushButton::clicked, this, [this] { cmdProgramInfo_Click(0); });

  Form_Load();
}

QString frmAbout_NEW::VersionText() {
  qint32 major, minor, revision;
  VersionNumbers(major, minor, revision);
  // The build has a line of its own (BuildText).
  return QStringLiteral("Version ") + QString::number(major) + QLatin1Char('.') + QString::number(minor);
}

QString frmAbout_NEW::BuildText() {
  qint32 major, minor, revision;
  VersionNumbers(major, minor, revision);
  return QStringLiteral("Build ") + QString::number(revision);
}

void frmAbout_NEW::Form_Load() {
  const QString title = QString::fromLatin1(kProgramTitle);
  lblCopyright->setText(QStringLiteral("Copyright (c) 2003-2024 the makers of ") + title +
                        QStringLiteral(". All rights reserved."));
  lblDisclaimer->setText(QStringLiteral(
      "Warning: this computer program is protected by copyright law. Unauthorized reproduction or distribution "
      "of this program, or any portion of it, may result in civil and criminal penalties."));
  lblAddress->setText(QStringList({QStringLiteral("Toronto"), QStringLiteral("Ontario"), QStringLiteral("Canada"),
                                   QString::fromLatin1(kFeedbackAddress)})
                          .join(kCrLf)
                          .replace(kCrLf, QStringLiteral("\n")));
  lblWebAddress->setText(QString::fromLatin1(kProductWebAddress));
  lblWebAddress->setProperty("Tag", QString::fromLatin1(kProductWebAddress));
  setWindowTitle(QStringLiteral("About ") + title);
  lblVersion->setText(VersionText());
  lblBuild->setText(BuildText());
  lblTitle->setText(title);
  cmdOtherPrograms->hide();
  cmdProgramInfo->hide();
  cmdCredits->hide();
}

void frmAbout_NEW::lblWebAddress_Click() {
  OpenURL(this, lblWebAddress->property("Tag").toString().trimmed(), false);
}

void frmAbout_NEW::cmdProgramInfo_Click(int index) {
  MsgBox(QStringLiteral("Index = ") + QString::number(index), vbOKOnly);
}

bool frmAbout_NEW::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lblWebAddress && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    lblWebAddress_Click();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}
