// The main window's data tools: copy of a definition, the data viewer, the
// Data Analyzer, orphaned records and (debug mode) the import from a
// fixed-width file.
#include "mainwindow/forms/frmMain.h"

#include "core/forms/modGrid.h"
#include "core/forms/modSyntaxEdit.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modStrings.h"
#include "datacompare/forms/frmDataAnalyze.h"
#include "datacompare/forms/frmDataView.h"
#include "datacompare/forms/frmFindOrphanedRecords.h"
#include "datacompare/forms/frmImportFromFile.h"
#include "mainwindow/forms/PaneScrollFollow.h"
#include "mainwindow/forms/modMenus.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/widgets/PVListBox.h"
#include "sqlserver/modSchema.h"

#include <QTimer>
#include <exception>

namespace {

QString ErrorText(const std::exception& e) { return QString::fromLocal8Bit(e.what()); }
QString IndexContext(int index) { return QStringLiteral("Index = ") + QString::number(index); }

}  // namespace

void frmMain::cmdCopyClip_Click(int index) {
  tmrScroll->stop();
  if (mblnStartingUp) return;
  try {
    if (pvlSqlObj(index)->text().isEmpty()) {
      MsgBox(QStringLiteral("There is nothing to copy."), vbInformation, QStringLiteral("Cannot Copy"));
      return;
    }
    SyntaxEdit_CopyToClipboard(*sedText(index));
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("cmdCopyClip_Click"), IndexContext(index));
  }
}

void frmMain::cmdViewData_Click(int index) {
  if (mblnInitializingDisplay) return;
  tmrScroll->stop();
  if (mblnStartingUp) return;
  try {
    QString db, table, ext;
    qint32 type = 0, id = 0;
    if (CanViewAnalyzeData(0, db, type, index, 2, table, id, ext)) frmDataView::ShowUp(ext, table, db, index, id, this);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("cmdViewData_Click"), IndexContext(index));
  }
}

void frmMain::cmdAnalyzeData_Click(int index) {
  tmrScroll->stop();
  if (mblnBusy) return;
  mblnBusy = true;
  MenuToolsDataAnalyzerTable(index);
  mblnBusy = false;
}

void frmMain::MenuToolsDataAnalyzerTable(qint32 side) {
  try {
    QString db, table, ext;
    qint32 type = 0, id = 0;
    if (CanViewAnalyzeData(1, db, type, side, 2, table, id, ext))
      frmDataAnalyze::ShowUp(ext, table, db, side, id, this);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuToolsDataAnalyzerTable"));
  }
}

bool frmMain::CanViewAnalyzeData(qint32 pmode, QString& pstrDbName, qint32& penmObjectType, qint32 side,
                                 qint32 plngIdColumn, QString& pstrTableName, qint32& plngObjId,
                                 QString& pstrExtTableName) {
  pstrDbName.clear();
  pstrTableName.clear();
  pstrExtTableName.clear();
  penmObjectType = 0;
  plngObjId = 0;
  try {
    if (!CheckMdacInstalled()) return false;
    const QString verb = pmode == 0 ? QStringLiteral("view") : QStringLiteral("analyze");
    const QString title = QStringLiteral("Cannot ") + (pmode == 0 ? QStringLiteral("View") : QStringLiteral("Analyze"));
    pstrDbName = pvlDb(side)->text();
    if (pstrDbName.isEmpty()) {
      MsgBox(QStringLiteral("Cannot ") + verb + QStringLiteral(" - the list of databases is empty."), vbInformation,
             title);
      return false;
    }
    if (!TablesAreActive()) return false;
    const QString noTables = QStringLiteral("Cannot ") + verb + QStringLiteral(" - the list of tables is empty.");
    if (pvlSqlObj(side)->listCount() == 0) {
      MsgBox(noTables, vbInformation, title);
      return false;
    }
    penmObjectType = GetObjectTypeFromComboBox();
    qint32 id = 0;
    const QString name = GetSelectedItem(*pvlSqlObj(side), plngIdColumn, id);
    if (name.isEmpty() || id == 0 || pvlSqlObj(side)->text().isEmpty()) {
      MsgBox(noTables, vbInformation, title);
      return false;
    }
    plngObjId = id;
    // The id names the table; the listed text may hold dots of the name itself.
    pstrExtTableName = GetExtendedObjectName(gt_Serv[side == 1 ? 1 : 0], pstrDbName, name, 50, id);
    if (pstrExtTableName.isEmpty()) {
      MsgBox(QStringLiteral("Cannot ") + verb + QStringLiteral(" - table ") + name + QStringLiteral(" was not found."),
             vbInformation, title);
      return false;
    }
    pstrTableName = SplitObjectName(pstrExtTableName).last();
    return true;
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("CanViewAnalyzeData"),
             QStringLiteral("pstrDbName = ") + pstrDbName);
  }
  return false;
}

void frmMain::InitializeMenus_Debug() {
  // Developer commands, for a run in debug mode only.
  if (!(gblnTrace || gblnDebugMode) || !m_menuBar) return;
  try {
    m_menuBar->addMenu(800);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("InitializeMenus_Debug"));
  }
}

void frmMain::MenuDebugImportFromFile() {
  if (pvlDb(0)->text().isEmpty()) {
    MsgBox(QStringLiteral("Please connect to the server first."), vbExclamation);
    return;
  }
  if (!TablesAreActive()) return;
  // The row's id names the table, as for the other data windows.
  qint32 id = 0;
  const QString table = GetSelectedItem(*pvlSqlObj(0), 2, id);
  if (table.isEmpty() || id == 0) {
    MsgBox(QStringLiteral("Please select the Source table to import into."), vbExclamation);
    return;
  }
  frmImportFromFile::ShowUp(0, pvlDb(0)->text(), table, id, this);
}

void frmMain::MenuToolsFindOrphanedRecords() {
  try {
    if (!CheckMdacInstalled() || !TablesAreActive()) return;
    QString db[2], table[2];
    qint32 id[2] = {0, 0};
    for (int side : {0, 1}) {
      db[side] = pvlDb(side)->text();
      table[side] = GetSelectedItem(*pvlSqlObj(side), 2, id[side]);
    }
    if (!CanFindOrphanedRecords(db[0], db[1], table[0], table[1])) return;
    frmFindOrphanedRecords::ShowUp(gt_Serv[0].strName, gt_Serv[1].strName, db[0], db[1], table[0], table[1], id[0],
                                   id[1], this);
  } catch (const std::exception& e) {
    LogError(0, ErrorText(e), QStringLiteral("frmMain"), QStringLiteral("MenuToolsFindOrphanedRecords"));
  }
}

bool frmMain::CanFindOrphanedRecords(const QString& pstrDbName1, const QString& pstrDbName2,
                                     const QString& pstrTableName1, const QString& pstrTableName2) {
  QString reason;
  if (pstrDbName1.isEmpty() || pstrDbName2.isEmpty()) reason = QStringLiteral("the list of databases is empty.");
  else if (pstrTableName1.isEmpty() || pstrTableName2.isEmpty()) reason = QStringLiteral("the list of tables is empty.");
  if (reason.isEmpty()) return true;
  MsgBox(QStringLiteral("Cannot search - ") + reason, vbInformation, QStringLiteral("Cannot Search"));
  return false;
}
