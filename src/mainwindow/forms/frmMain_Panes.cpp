// The two definition panes: configuration, synchronised scrolling, their keys
// and the pop-up menu of a right click.
#include "mainwindow/forms/frmMain.h"

#include "core/forms/modSyntaxEdit.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "datacompare/forms/frmIgnoreColumnsAdd.h"
#include "mainwindow/forms/PaneScrollFollow.h"
#include "mainwindow/forms/modMenus.h"
#include "mainwindow/forms/modSubclass.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <exception>

namespace {

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

struct PopupItem {
  const char* caption;
  qint32 id;
  bool lineBefore;
};

constexpr PopupItem kPopupItems[] = {
    {"Refresh", 700, false},
    {"Show Color Schema", 710, true},
    {"Ignore Columns", 730, true},
    {"Compare Highlighted Sections", 740, false},
    {"Build SQL CREATE Statement", 750, true},
    {"Find references to non-existent objects", 760, false},
    {"Print Preview", 772, true},
    {"Print", 770, false},
    {"Print Source And Target", 780, false},
};

}  // namespace

void frmMain::ConfigureSyntaxEdit() {
  const QString cfg = SyntaxEdit_GetConfigPath();
  try {
    for (const auto& p : m_panels) {
      SyntaxEditPane* pane = p->sedText;
      pane->setPrintTitle(QStringLiteral("Quorvex"));
      // The passive pane may have to show a last row at its top.
      pane->SendScintilla(QsciScintillaBase::SCI_SETENDATLASTLINE, 0L);
      pane->setAutoIndent(false);
      pane->setFileExtension(QStringLiteral(".sql"));
      pane->setConfigFile(cfg);
      pane->applyConfiguration();
    }
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("ConfigureSyntaxEdit"),
             QStringLiteral("strCfgFile = ") + cfg);
  }
}

void frmMain::HookPanes() {
  for (qint16 i = 0; i < 2; ++i) HookMouseWheel(*sedText(i), i, [this] { tmrScroll->start(); });
}

void frmMain::UnhookPanes() {
  for (qint16 i = 0; i < 2; ++i) UnhookMouseWheel(*sedText(i), i);
}

void frmMain::tmrScroll_Scrolled() {
  if (gblnTerminating || mblnBusy || m_commandLineMode) {
    tmrScroll->stop();
    return;
  }
  ScrollPassiveBox();
}

// Rows are matched by number: both panes show the same first row.
void frmMain::ScrollPassiveBox() {
  const int active = gintActiveScrollTextBox == 1 ? 1 : 0;
  const int passive = gintActiveScrollTextBox != 1 ? 1 : 0;
  qint32 activeTop = 0;
  qint32 passiveTop = 0;
  try {
    activeTop = sedText(active)->topRow();
    passiveTop = sedText(passive)->topRow();
    if (activeTop == passiveTop) return;
    const qint32 count = sedText(passive)->lineCount();
    sedText(passive)->setTopRow(activeTop > count ? count : activeTop);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("ScrollPassiveBox"),
             QStringLiteral("gintActiveScrollTextBox = %1, intPassiveScrollTextBox = %2, intActiveTopRow = %3, "
                            "intPassiveTopRow = %4")
                 .arg(active)
                 .arg(passive)
                 .arg(activeTop)
                 .arg(passiveTop));
  }
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
  for (int i = 0; i < 2; ++i) {
    SyntaxEditPane* pane = sedText(i);
    if (watched == pane || watched == pane->viewport()) return PaneEvent(i, e);
  }
  if (e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    for (int i = 0; i < 2; ++i)
      if (watched == pvlSqlObj(i)) pvlSqlObj_KeyDown(i, k->key(), k->modifiers());
  }
  if (m_focusHelp.contains(watched)) return FocusHelpEvent(watched, e);
  return QMainWindow::eventFilter(watched, e);
}

bool frmMain::PaneEvent(int index, QEvent* e) {
  switch (e->type()) {
    case QEvent::FocusIn:
      gintActiveScrollTextBox = static_cast<qint16>(index);
      if (!m_commandLineMode) tmrScroll->start();
      break;
    case QEvent::FocusOut:
      tmrScroll->stop();
      break;
    case QEvent::MouseMove:
      if (gintActiveScrollTextBox != index) {
        gintActiveScrollTextBox = static_cast<qint16>(index);
        tmrScroll->leaderChanged();
      }
      break;
    case QEvent::MouseButtonRelease:
      sedText_MouseUp(index, static_cast<QMouseEvent*>(e)->button());
      break;
    case QEvent::KeyPress: {
      // Ctrl alone: C copies the whole text, whatever is selected; A selects it all.
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->modifiers() != Qt::ControlModifier) break;
      if (k->key() == Qt::Key_C) {
        SyntaxEdit_CopyToClipboard(*sedText(index));
        return true;
      }
      if (k->key() == Qt::Key_A) {
        sedText(index)->selectAll(true);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

bool frmMain::FocusHelpEvent(QObject* watched, QEvent* e) {
  const FocusHelp help = m_focusHelp.value(watched);
  auto* w = static_cast<QWidget*>(watched);
  if (e->type() == QEvent::FocusIn) {
    tmrScroll->stop();
    if (help != kFocusQuiet) SetStatusText(w->toolTip());
  } else if (e->type() == QEvent::FocusOut && help == kFocusTip) {
    SetStatusText(QString());
  }
  return false;
}

void frmMain::sedText_MouseUp(int index, Qt::MouseButton button) {
  if (!mblnActivated || mblnBusy) return;
  mblnBusy = true;
  try {
    if (button == Qt::RightButton) {
      const bool shown = !GetSchemaFromBox(0).isEmpty() || !GetSchemaFromBox(1).isEmpty();
      const qint32 type = GetObjectTypeFromComboBox();
      mlngTempActivePanel = index;
      QMenu* popup = BuildPanePopup(shown, type);
      // Lowered so the chosen command can run while the menu is shown.
      mblnBusy = false;
      popup->exec(QCursor::pos());
      popup->deleteLater();
      mlngTempActivePanel = -1;
    }
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("sedText_MouseUp"),
             QStringLiteral("Index = ") + QString::number(index));
  }
  mblnBusy = false;
}

QMenu* frmMain::BuildPanePopup(bool textShown, qint32 objectType) {
  auto* popup = new QMenu(this);
  popup->setObjectName(QStringLiteral("Popup"));
  popup->setToolTipsVisible(true);
  for (const PopupItem& item : kPopupItems) {
    if (item.lineBefore) popup->addSeparator();
    QAction* a = popup->addAction(QString::fromLatin1(item.caption));
    a->setData(item.id);
    bool enabled = textShown;
    if (item.id == 730) enabled = enabled && objectType == 50;
    if (item.id == 760) enabled = enabled && (objectType == 10 || objectType == 20 || objectType == 30);
    a->setEnabled(enabled);
    if (item.id == 700 || item.id == 760) a->setToolTip(GetTooltipTextForMenuItem(item.id));
    const qint32 id = item.id;
    connect(a, &QAction::triggered, this, [this, id] { CommandBars_Execute(id); });
  }
  return popup;
}

void frmMain::MenuPopUpRefresh() {
  try {
    if (mlngTempActivePanel >= 0 && CheckMdacInstalled()) RefreshDisplayForPanel(mlngTempActivePanel);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuPopUpRefresh"),
             QStringLiteral("mlngTempActivePanel = ") + QString::number(mlngTempActivePanel));
  }
}

void frmMain::MenuPopUpIgnoreCols() {
  try {
    if (!CheckMdacInstalled() || !TablesAreActive()) return;
    if (mlngTempActivePanel < 0) mlngTempActivePanel = 0;
    const qint32 side = mlngTempActivePanel;
    if (GetSchemaFromBox(side).isEmpty()) {
      MsgBox(QStringLiteral("Cannot continue - there is no structure displayed for selected table."),
             vbInformation, QStringLiteral("Cannot Continue"));
      return;
    }
    QString server;
    QString database;
    QString table;
    qint32 id = 0;
    GetNamesOfSelServerDbAndObject(side, server, database, table, id);
    bool saved = false;
    qint32 count = 0;
    frmIgnoreColumnsAdd::ShowUp(2, side, server, database, table, id, saved, count);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuPopUpIgnoreCols"),
             QStringLiteral("mlngTempActivePanel = ") + QString::number(mlngTempActivePanel));
  }
  mlngTempActivePanel = -1;
}
