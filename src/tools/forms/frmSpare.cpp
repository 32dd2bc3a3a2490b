#include "tools/forms/frmSpare.h"

#include "platform/widgets/ProgressBar.h"
#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

frmSpare::frmSpare(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSpare"));
  auto* grpStats = new QGroupBox(this);
  grpStats->setObjectName(QStringLiteral("grpStats"));
  auto* stats = new QGridLayout(grpStats);
  const char* captions[4] = {"Total different records:", "Records containing different data:",
                             "Records in Source but not in Target:", "Records in Target but not in Source:"};
  for (int i = 0; i < 4; ++i) {
    lblCount[i] = NamedLabel(grpStats, QStringLiteral("lblCount_%1").arg(i), QStringLiteral("99,999"));
    stats->addWidget(new QLabel(QString::fromLatin1(captions[i]), grpStats), i, 0);
    stats->addWidget(lblCount[i], i, 1);
  }
  auto* linSep = new QFrame(this);
  linSep->setObjectName(QStringLiteral("linSep"));
  linSep->setFrameShape(QFrame::HLine);
  auto* pictures = new QHBoxLayout;
  const QStyle::StandardPixmap icons[] = {QStyle::SP_DialogApplyButton, QStyle::SP_BrowserReload,
                                          QStyle::SP_MessageBoxWarning, QStyle::SP_ComputerIcon};
  const char* pictureNames[] = {"picRound", "picRoundArrow", "picTrangleJpg", "imgSample"};
  for (int i = 0; i < 4; ++i) {
    QLabel* p = NamedLabel(this, QString::fromLatin1(pictureNames[i]));
    p->setPixmap(QApplication::style()->standardIcon(icons[i]).pixmap(32, 32));
    pictures->addWidget(p);
  }
  auto* frame = new QGroupBox(QStringLiteral("Frame"), this);
  frame->setObjectName(QStringLiteral("Frame"));
  pictures->addWidget(frame, 1);
  cmdValidate = MakeDialogButton(this, QStringLiteral("cmdValidate"), QStringLiteral("&Validate Fields Selection"),
                                 QStringLiteral("Check if selected fields store unique data and don't contain nulls"));
  cmdProgramInfo = MakeDialogButton(this, QStringLiteral("cmdProgramInfo"), QStringLiteral("&Program Info"));
  cmdCredits = MakeDialogButton(this, QStringLiteral("cmdCredits"), QStringLiteral("&Credits"));
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
  auto* picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  auto* buttons = new QHBoxLayout(picBottom);
  for (QPushButton* b : {cmdValidate, cmdProgramInfo, cmdCredits}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(cmdOK);
  auto* main = new QVBoxLayout(this);
  main->addWidget(grpStats);
  main->addWidget(linSep);
  main->addLayout(pictures);
  main->addWidget(picBottom);
  // The text is built and not shown: the window only holds design pieces.
  GetSampleSqlText();
}

void frmSpare::keyPressEvent(QKeyEvent* e) {
  if (e->key() != Qt::Key_Escape) QDialog::keyPressEvent(e);
}

QString frmSpare::GetSampleSqlText() {
  const QStringList lines{
      QStringLiteral("USE Northwind"),
      QStringLiteral("GO"),
      QStringLiteral("-- First line of a multiple-line comment."),
      QStringLiteral("-- Second line of a multiple-line comment."),
      QStringLiteral("SELECT * FROM Employees"),
      QStringLiteral("GO"),
      QString(),
      QStringLiteral("/* First line of a multiple-line comment."),
      QStringLiteral("   Second line of a multipl-line comment. */"),
      QStringLiteral("SELECT * FROM Products"),
      QStringLiteral("GO"),
      QString(),
      QStringLiteral("-- Using a comment in a Transact-SQL statement"),
      QStringLiteral("-- during diagnosis."),
      QStringLiteral("SELECT EmployeeID,a/* FirstName, */bLastName"),
      QStringLiteral("From Employees"),
      QString(),
      QStringLiteral("-- Using a comment after the code on a line."),
      QStringLiteral("USE Northwind--One more comment"),
      QStringLiteral("GO"),
      QStringLiteral("Update Products"),
      QStringLiteral("SET UnitPrice = UnitPrice * .9a-- Try to build market share."),
      QStringLiteral("GO"),
      QString(),
  };
  return lines.join(QStringLiteral("\r\n"));
}

frmCompareDataValidation::frmCompareDataValidation(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmCompareDataValidation"));
  setWindowTitle(QStringLiteral("Validate Fields Selection"));
  auto* grbTableInfo = new QGroupBox(this);
  grbTableInfo->setObjectName(QStringLiteral("grbTableInfo"));
  auto* grid = new QGridLayout(grbTableInfo);
  QLabel** values[6] = {&lblServer1, &lblDb1, &lblTable1, &lblRecsCount1, &lblCurRec, &lblTime};
  const char* captions[6] = {"Server", "Database", "Table", "Records Count", "Current Record", "Time Elapsed"};
  const char* names[6] = {"lblServer1", "lblDb1", "lblTable1", "lblRecsCount1", "lblCurRec", "lblTime"};
  for (int i = 0; i < 6; ++i) {
    *values[i] = NamedLabel(grbTableInfo, QString::fromLatin1(names[i]));
    grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), grbTableInfo), i, 0);
    grid->addWidget(*values[i], i, 1);
  }
  auto* prbProgressBar = new ProgressBar(this);
  prbProgressBar->setObjectName(QStringLiteral("prbProgressBar"));
  lblInfo = NamedLabel(this, QStringLiteral("lblInfo"));
  lblDebug = NamedLabel(this, QStringLiteral("lblDebug"));
  cmdOK = MakeDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"),
                           QStringLiteral("Accept changes and close dialog (Enter)"));
  cmdCancel = MakeDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"),
                               QStringLiteral("Cancel validations and close dialog (Esc)"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblDebug, 1);
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(grbTableInfo);
  main->addWidget(prbProgressBar);
  main->addWidget(lblInfo);
  main->addLayout(buttons);
}
