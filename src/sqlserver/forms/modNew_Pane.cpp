#include "sqlserver/forms/modNew_Pane.h"

#include "automation/modMCP.h"
#include "core/ScreenPointer.h"
#include "core/forms/modSyntaxEdit.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/ado/AdoError.h"
#include "platform/widgets/PVListBox.h"
#include "platform/widgets/SyntaxEditPane.h"
#include "sqlserver/RunnerSupport.h"
#include "sqlserver/modNew_Definition.h"

#include <exception>

namespace {

qint32 SelectedCount(const PVListBox& list) {
  qint32 n = 0;
  for (int row = 0; row < list.listCount(); ++row)
    if (list.isSelected(row)) ++n;
  return n;
}

void ShowText(const QString& text, ServerRecord& p_Serv, PVListBox& list, qint32 type, const QString& db,
              const QString& givenName, qint32 givenId, qint32 side, SyntaxEditPane& pane) {
  qint32 meant = givenId >= 1 ? 1 : SelectedCount(list);
  if (meant == 0 && list.listCount() > 0) {
    list.setSelected(0, true);
    meant = 1;
  }
  if (meant != 1) {
    SetScreenPointer(vbHourglass);
    if (gblnTerminating) return;
    pane.setNoteText(text);
    return;
  }
  const int row = list.currentRow();
  const qint32 id = givenId >= 1 ? givenId : list.subItem(row, 2).toInt();
  const QString name = givenName.isEmpty() ? list.subItem(row, 0) : givenName;
  bool known = true;
  const QString definition = GetDefinitionText(p_Serv, type, db, name, id, side, known);
  if (!known) {
    ReportMessage(QStringLiteral("UpdateProcedureTextBox - wrong Object Type"));
    return;
  }
  if (gblnTerminating || definition.isEmpty()) return;
  pane.setText(definition);
  pane.setCursorPosition(0, 0);
  pane.setFirstVisibleLine(0);
}

}  // namespace

void UpdateProcedureTextBox(ServerRecord& p_Serv, PVListBox& ppvlList, qint32 penmObjectType,
                            const QString& pstrDbName, const QString& pstrSelProcName, qint32 plngObjId,
                            qint32 penmServerIndex, bool pblnResetPointer, SyntaxEditPane& pobjSyntaxEdit) {
  if (gblnTerminating) return;
  try {
    ClearSyntaxEdit(pobjSyntaxEdit, false);
    ShowText(QStringLiteral("<<Nothing to show>>"), p_Serv, ppvlList, penmObjectType, pstrDbName, pstrSelProcName,
             plngObjId, penmServerIndex, pobjSyntaxEdit);
  } catch (const AdoError& e) {
    LogError(e.number, e.description, QStringLiteral("modNew"), QStringLiteral("UpdateProcedureTextBox"),
             QStringLiteral("pstrSelProcName = ") + pstrSelProcName);
  }
  try {
    ppvlList.setTag(QString());
    if (pblnResetPointer) SetScreenPointer(vbDefault);
    YieldToEvents();
  } catch (const std::exception&) {
    // The pane is filled; what remains is cosmetic.
  }
}
