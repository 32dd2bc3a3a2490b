#pragma once
// Filling a side's definition pane with the text of the object meant.
#include "core/ServerRecord.h"

#include <QString>
#include <QtGlobal>

class PVListBox;
class SyntaxEditPane;

// The object is plngObjId when 1 or more, else the list's current row (column
// 2 the id); the name is pstrSelProcName, else column 0 of the current row. A
// list with rows and none selected gets its first row selected; an empty list
// or several selected rows show "<<Nothing to show>>". A type without text
// reports "UpdateProcedureTextBox - wrong Object Type" and leaves the pane
// empty. The list's tag is cleared at the end.
void UpdateProcedureTextBox(ServerRecord& p_Serv, PVListBox& ppvlList, qint32 penmObjectType,
                            const QString& pstrDbName, const QString& pstrSelProcName, qint32 plngObjId,
                            qint32 penmServerIndex, bool pblnResetPointer, SyntaxEditPane& pobjSyntaxEdit);
