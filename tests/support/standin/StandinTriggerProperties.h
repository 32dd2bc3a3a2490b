#pragma once
// OBJECTPROPERTY's trigger properties, as "OBJECTPROPERTY (Transact-SQL)"
// lists them: of a trigger (ExecIsInsertTrigger, ExecIsAfterTrigger,
// ExecIsTriggerNotForRepl ...) and of a table or view (HasInsertTrigger,
// TableHasDeleteTrigger, TableUpdateTriggerCount ...). Where the trigger
// order (ExecIsFirst..., ExecIsLast..., which is a table's first) or a
// disabled trigger would decide the answer, it is refused.
#include <QString>
#include <QVariant>

struct SiDatabaseModel;
struct SiObjectRow;

// False when `property` (lower case) is none of them. Else *value is the
// answer (invalid for NULL: an object of another kind) or *refusal says why
// the stand-in cannot give it.
bool TriggerObjectProperty(const SiDatabaseModel& m, const SiObjectRow& o, const QString& property, QVariant* value,
                           QString* refusal);
