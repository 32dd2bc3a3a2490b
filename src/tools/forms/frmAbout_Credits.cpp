#include "tools/forms/frmAbout_Credits.h"

#include "core/ScreenPointer.h"
#include "tools/forms/ToolsFormParts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

frmAbout_Credits::frmAbout_Credits(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAbout_Credits"));
  setWindowTitle(QStringLiteral("Credits"));
  picCont = new QWidget(this);
  picCont->setObjectName(QStringLiteral("picCont"));
  picBottom = new QWidget(this);
  picBottom->setObjectName(QStringLiteral("picBottom"));
  lblGen[0] = NamedLabel(picCont, QStringLiteral("lblGen_0"), QString(), true);
  lblGen[1] = NamedLabel(picCont, QStringLiteral("lblGen_1"),
                         QStringLiteral("Thank you all for your time, ideas and patience."), true);
  txtCredits = new QPlainTextEdit(picCont);
  txtCredits->setObjectName(QStringLiteral("txtCredits"));
  txtCredits->setReadOnly(true);
  cmdOK = MakeDialogButton(picBottom, QStringLiteral("cmdOK"), QStringLiteral("&OK"));
  cmdProgramInfo = MakeDialogButton(picBottom, QStringLiteral("cmdProgramInfo"), QStringLiteral("&Program Info"));

  auto* content = new QVBoxLayout(picCont);
  content->addWidget(lblGen[0]);
  content->addWidget(txtCredits, 1);
  content->addWidget(lblGen[1]);
  auto* bottom = new QHBoxLayout(picBottom);
  bottom->addWidget(cmdProgramInfo);
  bottom->addStretch(1);
  bottom->addWidget(cmdOK);
  auto* main = new QVBoxLayout(this);
  main->addWidget(picCont, 1);
  main->addWidget(picBottom);
  resize(420, 300);

  lblGen[0]->setText(QStringLiteral("I want to thank to following people for their help in designing, testing and "
                                    "promotion of Quorvex:"));
  txtCredits->setPlainText(QStringLiteral("Anna Keller\r\nMarek Novak\r\nLiam O'Connor\r\nSofia Ferreira"));
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  for (QWidget* w : {picCont, picBottom, txtCredits->viewport()}) w->installEventFilter(this);
}

void frmAbout_Credits::ShowUp(QWidget* parent) {
  frmAbout_Credits form(parent ? parent : QApplication::activeWindow());
  form.exec();
}

void frmAbout_Credits::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!mblnActivated)
    QTimer::singleShot(0, this, [this] {
      mblnActivated = true;
      SetScreenPointer(vbDefault);
    });
}

bool frmAbout_Credits::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    accept();
    return true;
  }
  return QDialog::eventFilter(watched, e);
}

void frmAbout_Credits::mousePressEvent(QMouseEvent*) { accept(); }

void frmAbout_Credits::done(int r) {
  HideBeforeClosing(*this);
  QDialog::done(r);
}
