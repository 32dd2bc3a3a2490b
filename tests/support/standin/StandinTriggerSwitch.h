#pragma once
// "DISABLE TRIGGER" and "ENABLE TRIGGER", and ALTER TABLE's { ENABLE |
// DISABLE } TRIGGER: a disabled trigger stays defined and does not fire
// (sys.triggers.is_disabled, OBJECTPROPERTY ExecIsTriggerDisabled); the model
// keeps the switch, so ROLLBACK puts it back with the rest of the DDL.
#include <QString>
#include <QStringList>

#include "StandinLexer.h"

class StandinDatabase;
struct SiTable;

// Whether tokens at i begin ENABLE TRIGGER or DISABLE TRIGGER (neither is a
// reserved word: only with TRIGGER after them do they begin a statement).
bool OpensTriggerSwitch(const Tokens& s, int i);

// { ENABLE | DISABLE } TRIGGER { [schema.]name [, ...] | ALL } ON object, at b.
// DDL triggers (ON DATABASE, ON ALL SERVER) are refused: the stand-in has none.
void SwitchTriggersStatement(StandinDatabase& db, const Tokens& s, int b, int e, const QString& text);

// ALTER TABLE t { ENABLE | DISABLE } TRIGGER { ALL | name [, ...] }: `names`
// empty for ALL. A name that is no trigger of the table is refused (which
// error SQL Server raises there is not settled here).
void SwitchTableTriggers(StandinDatabase& db, SiTable& t, const QStringList& names, bool disable, const QString& text);
