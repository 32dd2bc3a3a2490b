// The panels' lists: wiring of the panel controls, connecting both panels,
// and the services that tell the commands what a panel shows. Loading servers,
// databases, owners and objects comes with the catalog readers; until then
// those procedures report themselves through PendingCommand.
#include "mainwindow/forms/frmMain.h"

#include "core/forms/modSyntaxEdit.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "mainwindow/forms/PendingCommands.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "sqlserver/modOptions.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>
#include <exception>

namespace {

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }

QString Call(const char* name, qint32 arg) {
  return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(arg) + QLatin1Char(')');
}

bool IsOff(const QString& tag) { return tag == QLatin1String("OFF"); }

}  // namespace

void frmMain::ConnectControls() {
  connect(cmdConnect, &QPushButton::clicked, this, [this] { cmdConnect_Click(); });
  connect(cmdCompare, &QPushButton::clicked, this, [this] { cmdCompare_Click(); });
  connect(cmdCompareAll, &QPushButton::clicked, this, [this] { cmdCompareAll_Click(); });
  connect(cmdCompData, &QPushButton::clicked, this, [this] { cmdCompData_Click(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(cmdDeploy, &QPushButton::clicked, this, [this] { cmdDeploy_Click(); });
  connect(cmbTypeNew, &QComboBox::currentIndexChanged, this, [this] { cmbTypeNew_Click(); });

  for (const auto& p : m_panels) {
    const int i = p->side();
    connect(p->cmbServerNew, &QComboBox::currentIndexChanged, this, [this, i] { cmbServerNew_Click(i); });
    connect(p->pvlDb, &PVListBox::selectChange, this, [this, i](int row) { pvlDb_SelectChange(i, row); });
    connect(p->pvlSqlObj, &PVListBox::selectChange, this, [this, i](int row) { pvlSqlObj_SelectChange(i, row); });
    connect(p->cmbOwners, &QComboBox::currentIndexChanged, this, [this, i] { cmbOwners_Click(i); });
    connect(p->srtFiltering, &QPushButton::clicked, this, [this, i] { RemoveSideFilter(i); });
    connect(p->cmdFilterBySchema, &QPushButton::clicked, this, [this, i] { cmdFilterBySchema_Click(i); });
    connect(p->cmdCopyClip, &QPushButton::clicked, this, [this, i] { cmdCopyClip_Click(i); });
    connect(p->cmdViewData, &QPushButton::clicked, this, [this, i] { cmdViewData_Click(i); });
    connect(p->cmdDbInfo, &QPushButton::clicked, this, [this, i] { cmdDbInfo_Click(i); });
    connect(p->cmdAnalyzeData, &QPushButton::clicked, this, [this, i] { cmdAnalyzeData_Click(i); });
    connect(p->cmdFind, &QPushButton::clicked, this, [this, i] { cmdFind_Click(i); });

    p->sedText->installEventFilter(this);
    p->sedText->viewport()->setMouseTracking(true);
    p->sedText->viewport()->installEventFilter(this);

    m_focusHelp.insert(p->cmbServerNew, kFocusTip);
    m_focusHelp.insert(p->cmbOwners, kFocusTip);
    m_focusHelp.insert(p->cmdCopyClip, kFocusTip);
    m_focusHelp.insert(p->cmdViewData, kFocusTip);
    m_focusHelp.insert(p->cmdDbInfo, kFocusTip);
    m_focusHelp.insert(p->cmdAnalyzeData, kFocusTipStays);
    m_focusHelp.insert(p->cmdFind, kFocusTipStays);
    m_focusHelp.insert(p->pvlDb, kFocusQuiet);
    m_focusHelp.insert(p->pvlSqlObj, kFocusQuiet);
    m_focusHelp.insert(p->srtFiltering, kFocusQuiet);
  }
  for (QWidget* w : {static_cast<QWidget*>(cmbTypeNew), static_cast<QWidget*>(cmdConnect),
                     static_cast<QWidget*>(cmdCompare), static_cast<QWidget*>(cmdCompareAll),
                     static_cast<QWidget*>(cmdCompData), static_cast<QWidget*>(cmdHelp)})
    m_focusHelp.insert(w, kFocusTip);
  for (auto it = m_focusHelp.cbegin(); it != m_focusHelp.cend(); ++it) it.key()->installEventFilter(this);
}

// ---- connecting both panels -------------------------------------------------------

void frmMain::InitializeDisplay(bool pblnLoadMRUDb) {
  if (gblnTerminating || mblnInitializingDisplay) return;
  mblnInitializingDisplay = true;
  try {
    WriteLog(QStringLiteral("Begin InitializeDisplay, pblnLoadMRUDb = ") +
             (pblnLoadMRUDb ? QStringLiteral("True") : QStringLiteral("False")));
    ClearScreen(0);
    ClearScreen(1);
    SetConnectImage(5);
    bool added = false;
    const bool serverSet = ServerInfoSet(added);
    if (mblnStartingUp) {
      // The first activation's own check must not offer the notice again.
      mblnSkipNoServerNotice = true;
      if (added) mblnConnectAfterStartUp = true;
    }
    if (serverSet) {
      SetConnectImage(4);
      // Loading a side's server and lists arrives with the catalog readers.
      PendingCommand(QStringLiteral("LoadServer(0, %1)").arg(pblnLoadMRUDb ? 1 : 0));
      PendingCommand(QStringLiteral("LoadServer(1, %1)").arg(pblnLoadMRUDb ? 1 : 0));
      if (gblnTerminating) return;  // the program is closing
      SetConnectImage(5);
    }
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("InitializeDisplay"),
             QStringLiteral("pblnLoadMRUDb = ") + (pblnLoadMRUDb ? QStringLiteral("True") : QStringLiteral("False")));
  }
  WriteLog(QStringLiteral("End InitializeDisplay"));
  mblnInitializingDisplay = false;
}

void frmMain::ClearScreen(int side) {
  if (gblnTerminating) return;
  try {
    MainPanel& p = Panel(side);
    p.pvlDb->setTag(QStringLiteral("OFF"));
    p.pvlDb->setUpdatesEnabled(false);
    p.pvlDb->clearRows();
    p.pvlDb->setUpdatesEnabled(true);
    p.pvlDb->setTag(QString());
    p.pvlSqlObj->setTag(QStringLiteral("OFF"));
    p.pvlSqlObj->clearRows();
    p.pvlSqlObj->setTag(QString());
    ClearSyntaxEdit(*p.sedText, false);
    p.cmbOwners->setTag(QStringLiteral("OFF"));
    p.cmbOwners->clear();
    p.cmbOwners->setTag(QString());
    QCoreApplication::processEvents();
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("ClearScreen"));
  }
}

void frmMain::cmbServerNew_Click(int index) {
  if (mblnBusy || IsOff(cmbServerNew(index)->tag())) return;
  PendingCommand(Call("cmbServerNew_Click", index));
}

void frmMain::pvlDb_SelectChange(int index, int itemIndex) {
  if (IsOff(pvlDb(index)->tag())) return;
  PendingCommand(QStringLiteral("pvlDb_SelectChange(%1, %2)").arg(index).arg(itemIndex));
}

// Shows the side's last-used server in its list without loading it.
void frmMain::InitializeServerSelection(int side) {
  const bool wasBusy = mblnBusy;
  mblnBusy = true;
  try {
    QString server;
    QString database;
    GetMRUServerAndDatabase(side, server, database);
    if (!server.isEmpty()) {
      CodeJockCombo* list = cmbServerNew(side);
      for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i).toUpper() != server.toUpper()) continue;
        list->setCurrentIndex(i);
        break;
      }
    }
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("InitializeServerSelection"),
             QStringLiteral("pesiServerIndex = ") + QString::number(side));
  }
  mblnBusy = wasBusy;
}

void frmMain::RefreshDisplayForPanel(qint32 penmServerIndex) {
  mblnBusy = false;
  PendingCommand(Call("RefreshDisplayForPanel", penmServerIndex));
}

void frmMain::RefreshSourceTarget(qint32 side) {
  mlngTempActivePanel = side;
  RefreshDisplayForPanel(side);
}

void frmMain::MenuRemoveServer() { PendingCommand(QStringLiteral("MenuRemoveServer")); }

// ---- object type and object lists -----------------------------------------------

void frmMain::cmbTypeNew_Click() {
  if (mblnInitializingDisplay) return;
  try {
    if (mblnActivated) {
      EnableMenus(false);
      EnableButtons(false);
    }
    ObjectTypeChanged(30, -1, 3);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("cmbTypeNew_Click"));
  }
  if (mblnActivated) {
    EnableMenus(true);
    EnableButtons(true);
  }
}

void frmMain::ObjectTypeChanged(qint32 plngCallingControl, qint32 plngOptionIndex, qint32 penmPanels) {
  if (mblnBusy) return;
  mblnBusy = true;
  if (!IsOff(cmbTypeNew->tag()))
    PendingCommand(QStringLiteral("ObjectTypeChanged(%1, %2, %3)")
                       .arg(plngCallingControl)
                       .arg(plngOptionIndex)
                       .arg(penmPanels));
  mblnBusy = false;
}

void frmMain::pvlSqlObj_SelectChange(int index, int itemIndex) {
  if (IsOff(pvlSqlObj(index)->tag())) return;
  PendingCommand(QStringLiteral("pvlSqlObj_SelectChange(%1, %2)").arg(index).arg(itemIndex));
}

qint32 frmMain::GetObjectTypeFromComboBox() {
  if (gblnTerminating) return 0;
  qint32 type = 0;
  try {
    const int row = cmbTypeNew->currentIndex();
    if (row >= 0) type = cmbTypeNew->itemData32(row);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("GetObjectTypeFromComboBox"),
             QStringLiteral("lenmObjectType = ") + QString::number(type));
  }
  mblnBusy = false;
  return type;
}

void frmMain::GetNamesOfSelServerDbAndObject(qint32 plngTempActivePanel, QString& server, QString& database,
                                             QString& object, qint32& objectId) {
  server.clear();
  database.clear();
  object.clear();
  objectId = 0;
  if (plngTempActivePanel != 0 && plngTempActivePanel != 1) return;
  MainPanel& p = Panel(plngTempActivePanel);
  server = gt_Serv[plngTempActivePanel].strName;
  database = p.pvlDb->text();
  object = p.pvlSqlObj->text();
  int row = p.pvlSqlObj->currentRow();
  if (row >= 0 && !p.pvlSqlObj->isSelected(row)) row = -1;
  if (row >= 0) objectId = p.pvlSqlObj->subItem(row, 2).toInt();
}

QString frmMain::GetSchemaFromBox(qint32 side) { return SyntaxEdit_GetText(*sedText(side)); }

// ---- filters -----------------------------------------------------------------------

void frmMain::cmbOwners_Click(int index) {
  tmrScroll->stop();
  if (IsOff(cmbOwners(index)->tag())) return;
  PendingCommand(Call("cmbOwners_Click", index));
}

void frmMain::cmdFilterBySchema_Click(int index) {
  tmrScroll->stop();
  if (mblnBusy) return;
  PendingCommand(Call("cmdFilterBySchema_Click", index));
}

void frmMain::RemoveSideFilter(qint32 side) { PendingCommand(Call("RemoveSideFilter", side)); }

void frmMain::Filtering_UpdateDisplay(qint32 penmFilterType) {
  PendingCommand(Call("Filtering_UpdateDisplay", penmFilterType));
}
