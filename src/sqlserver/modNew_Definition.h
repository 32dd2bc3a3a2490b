#pragma once
// The definition text a side's pane shows for one object, chosen by the
// object-type code. The pane filling itself (which row is meant, the pane's
// text and pointer) lives with the windows: UpdateProcedureTextBox.
#include "core/ServerRecord.h"

#include <QString>
#include <QtGlobal>

// 10 to 40 the stored text; 50 the table's columns and all its indexes (the
// option Ignore Indexes applies) after two line breaks, then its foreign keys
// after an empty line; 60 the relationship text; 80 the constraint text (the
// id is the key's table); 90 the permission text of the side (the id is the
// permission id). The object is the one of plngObjId when given (1 or more),
// so namesakes in other schemas never mix. pblnKnownType turns false for any
// other code, which has no text.
QString GetDefinitionText(ServerRecord& p_Serv, qint32 penmObjectType, const QString& pstrDbName,
                          const QString& pstrName, qint32 plngObjId, qint32 penmServerIndex, bool& pblnKnownType);
