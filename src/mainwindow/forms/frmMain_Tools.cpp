// The main window's Find Object, Attach Database and Options commands.
#include "mainwindow/forms/frmMain.h"

#include "core/forms/modPVListBox.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "mainwindow/forms/PaneScrollFollow.h"
#include "mainwindow/forms/PanelLists.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/CodeJockCombo.h"
#include "platform/widgets/PVListBox.h"
#include "sqlserver/forms/ListAdapters.h"
#include "sqlserver/modObjectTypes.h"
#include "sqlserver/modOwner.h"
#include "tools/forms/frmAttachDb.h"
#include "tools/forms/frmOptions.h"
#include "tools/forms/frmSearchForObject_Gen.h"

#include <QApplication>
#include <exception>

namespace {
QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }
}  // namespace

void frmMain::cmdFind_Click(int index) {
  if (mblnInitializingDisplay) return;
  tmrScroll->stop();
  MenuToolsFindInDb(index == 1 ? 1 : 0);
}

bool frmMain::CanSearchForObject(QString& pstrDbName, qint32& penmObjectType, qint32 side, qint32 plngIdColumn) {
  pstrDbName.clear();
  penmObjectType = 0;
  try {
    if (!CheckMdacInstalled()) return false;
    pstrDbName = pvlDb(side)->text();
    if (pstrDbName.isEmpty()) {
      MsgBox(QStringLiteral("Cannot search for object - the list of databases is empty."), vbExclamation,
             QStringLiteral("Cannot Search"));
      return false;
    }
    penmObjectType = GetObjectTypeFromComboBox();
    QString word = GetObjectTypeName(penmObjectType, false).toLower();
    if (word.isEmpty()) word = QStringLiteral("objects");
    PVListBox* list = pvlSqlObj(side);
    // Whether the list is empty, not whether a row is picked: auto-select may leave the Target with none.
    const int row = list->currentRow() >= 0 ? list->currentRow() : (list->listCount() > 0 ? 0 : -1);
    if (row < 0 || list->subItem(row, 0).isEmpty() || list->subItem(row, plngIdColumn).toInt() == 0) {
      MsgBox(QStringLiteral("Cannot search for object - the list of ") + word + QStringLiteral(" is empty."),
             vbExclamation, QStringLiteral("Cannot Search"));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("CanSearchForObject"),
             QStringLiteral("pstrDbName = ") + pstrDbName);
  }
  return false;
}

void frmMain::MenuToolsFindInDb(qint32 penmServerIndex) {
  const qint32 side = penmServerIndex == 1 ? 1 : 0;
  try {
    QString db;
    qint32 type = 0;
    if (!CanSearchForObject(db, type, side, 2)) return;
    QString name, foundDb;
    qint32 id = -1;
    qint32 foundType = type;
    if (!frmSearchForObject_Gen::ShowUp(type, side, db, name, id, foundType, foundDb, this) || id < 1) return;
    if (!foundDb.isEmpty() && SelectItemInPVListBoxByText(*pvlDb(side), foundDb, false, false) < 0) {
      MsgBox(QStringLiteral("Cannot display ") + name + QStringLiteral(" - SQL Server database ") + foundDb +
                 QStringLiteral(" not found."),
             vbExclamation);
      return;
    }
    if (foundType != GetObjectTypeFromComboBox()) {
      // The type change reloads both object lists, which it skips while busy.
      const bool busy = mblnBusy;
      mblnBusy = false;
      ComboChoiceList types(*cmbTypeNew);
      bool guard = false;
      SelectObjectType(types, foundType, guard, false);
      mblnBusy = busy;
      QApplication::processEvents();
    }
    SelectItemInPVListBoxById(*pvlSqlObj(side), QString::number(id), 2);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuToolsFindInDb"),
             QStringLiteral("penmServerIndex = ") + QString::number(penmServerIndex));
  }
}

void frmMain::AttachDbAndReload() {
  qint32 side = 0;
  if (frmAttachDb::ShowUp(side, this)) InitializeDisplay(true);
}

void frmMain::MenuToolsAttachDb() {
  try {
    if (!CheckMdacInstalled()) return;
    bool added = false;
    if (!ServerInfoSet(added)) return;
    if (pvlDb(0)->text().isEmpty()) {
      MsgBox(QStringLiteral("Please connect to the server first."), vbExclamation);
      return;
    }
    AttachDbAndReload();
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuToolsAttachDb"));
  }
}

void frmMain::MenuToolsOptions() {
  const bool showOwners = gblnShowOwners;
  try {
    const qint32 cursorLocation = glngCursorLocation;
    const qint32 cacheSize = glngCacheSize;
    const bool analyzeConstraints = gblnAnalyzeConstraints;
    if (!frmOptions::ShowUp(this)) return;
    if (gblnShowOwners != showOwners) {
      SetOwnershipControls();
      if (gblnShowOwners) {
        if (pvlDb(0)->listCount() == 0 && pvlDb(1)->listCount() == 0) {
          InitializeDisplay(false);
          return;
        }
        for (int side : {0, 1}) {
          ComboChoiceList owners(*cmbOwners(side));
          LoadOwners(gt_Serv[side], pvlDb(side)->text(), owners);
        }
      }
    }
    if (glngCursorLocation != cursorLocation) {
      MsgBox(QStringLiteral("Cursor location setting was changed.\r\n\r\n"
                            "Please click OK and wait while the connections are refreshed."),
             vbInformation);
      InitializeDisplay(false);
    }
    if (glngCacheSize != cacheSize && glngCursorLocation != 2)
      MsgBox(QStringLiteral("Cache Size setting was changed.\r\n\r\n"
                            "Please note that this setting has meaning only when Cursor Location is set to "
                            "server-side."),
             vbInformation);
    if (gblnAnalyzeConstraints != analyzeConstraints) {
      MsgBox(QStringLiteral("Setting 'Treat Constraints as a separate object type' changed.\r\n\r\n"
                            "Please click OK and wait while the display is refreshed."),
             vbInformation);
      {
        BlockedComboList types(*cmbTypeNew);
        LoadObjectTypesCombo_CodeJock(types);
      }
      InitializeDisplay(false);
    }
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuToolsOptions"),
             QStringLiteral("lblnShowOwners = ") + (showOwners ? QStringLiteral("True") : QStringLiteral("False")));
  }
}
