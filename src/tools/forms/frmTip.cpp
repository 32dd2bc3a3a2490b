#include "tools/forms/frmTip.h"

#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "tools/TipsFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Labels break lines at LF; the tips keep the CR LF of the file's convention.
QString ForLabel(QString text) { return text.replace(kCrLf, QStringLiteral("\n")); }

QString MissingFileText() {
  const QString file = QString::fromLatin1(kTipsFileName);
  return QStringLiteral("That the ") + file + QStringLiteral(" file was not found? ") + kCrLf + kCrLf +
         QStringLiteral("Create a text file named ") + file +
         QStringLiteral(" using a text editor with 1 tip per line, leaving first 6 lines empty. ") +
         QStringLiteral("Then place it in the same directory as the application. ") + kCrLf + kCrLf +
         QStringLiteral("Optionally, reinstall this program.");
}

}  // namespace

frmTip::frmTip(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTip"));
  setWindowTitle(QStringLiteral("Tip of the Day"));

  auto* picture = new QLabel(this);
  picture->setObjectName(QStringLiteral("imgTip"));
  picture->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  auto* heading = new QLabel(QStringLiteral("Did you know..."), this);
  heading->setObjectName(QStringLiteral("lblDidYouKnow"));
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  heading->setFont(bold);
  lblTipText = new QLabel(this);
  lblTipText->setObjectName(QStringLiteral("lblTipText"));
  lblTipText->setTextFormat(Qt::PlainText);
  lblTipText->setWordWrap(true);
  lblTipText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  lblTipText->setMinimumSize(320, 140);
  lblTipNum = new QLabel(this);
  lblTipNum->setObjectName(QStringLiteral("lblTipNum"));

  chkLoadTipsAtStartup = new QCheckBox(QStringLiteral("&Show Tips at Startup"), this);
  chkLoadTipsAtStartup->setObjectName(QStringLiteral("chkLoadTipsAtStartup"));
  cmdNextTip = new QPushButton(QStringLiteral("&Next Tip"), this);
  cmdNextTip->setObjectName(QStringLiteral("cmdNextTip"));
  cmdNextTip->setToolTip(QStringLiteral("Display next tip"));
  cmdOK = new QPushButton(QStringLiteral("&OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setToolTip(QStringLiteral("Close this window"));
  cmdOK->setDefault(true);
  cmdNextTip->setAutoDefault(false);

  auto* text = new QVBoxLayout;
  text->addWidget(heading);
  text->addWidget(lblTipText, 1);
  text->addWidget(lblTipNum);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addLayout(text, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkLoadTipsAtStartup);
  bottom->addStretch();
  bottom->addWidget(cmdNextTip);
  bottom->addWidget(cmdOK);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top, 1);
  v->addLayout(bottom);

  connect(cmdNextTip, &QPushButton::clicked, this, [this] { cmdNextTip_Click(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { accept(); });

  // Form load.
  // The box says what the setting is: opening the tips from the menu turns nothing on.
  chkLoadTipsAtStartup->setChecked(GetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("ShowTipOfDay"), 0) == 1);
  // A negative stored number would point before the first tip.
  m_currentTip = qMax(0, GetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("DisplayedTipNum"), 0));
  if (!LoadTips(gstrAppPath + QString::fromLatin1(kTipsFileName))) {
    lblTipText->setText(ForLabel(MissingFileText()));
    lblTipNum->setText(QStringLiteral("Error"));
  }
}

frmTip::~frmTip() { Form_Unload(); }

bool frmTip::LoadTips(const QString& pstrPath) {
  if (!ReadTipsFile(pstrPath, m_tips)) return false;
  cmdNextTip_Click();
  return true;
}

void frmTip::DisplayCurrentTip() {
  if (m_tips.isEmpty() || m_currentTip < 1 || m_currentTip > m_tips.size()) return;
  lblTipText->setText(ForLabel(m_tips.at(m_currentTip - 1)));
  lblTipNum->setText(QStringLiteral("Tip number ") + QString::number(m_currentTip) + QLatin1Char('/') +
                     QString::number(m_tips.size()));
}

void frmTip::cmdNextTip_Click() {
  ++m_currentTip;
  if (m_currentTip > m_tips.size()) m_currentTip = 1;
  DisplayCurrentTip();
}

void frmTip::done(int r) {
  Form_Unload();
  QDialog::done(r);
}

void frmTip::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    e->accept();
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmTip::Form_Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("ShowTipOfDay"),
              chkLoadTipsAtStartup->isChecked() ? 1 : 0);
  SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), QStringLiteral("DisplayedTipNum"), m_currentTip);
}
