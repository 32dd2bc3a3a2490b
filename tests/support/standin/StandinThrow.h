#pragma once
// THROW number, message, state ("THROW (Transact-SQL)"): each argument a
// constant or a local variable, the number an int from 50000, the message
// nvarchar(2048), the state a tinyint; THROW alone raises again the error a
// CATCH block handles.
#include <QString>
#include <QVariant>

#include "StandinError.h"
#include "StandinLexer.h"

class BatchVariables;

// What SQL Server checks of the THROW at [b, e) parsing its batch: 10704 for
// THROW alone outside a CATCH block (`inCatch`: inside one); refused plainly
// where SQL Server's parse or bind of the arguments is not told here (other
// than three, an expression, a constant or variable of another type, a state
// constant past 255, a message longer than 2048 characters or with a lone %).
void CheckThrow(const Tokens& s, int b, int e, const BatchVariables& vars, bool inCatch, const QString& original);

// The error THROW raises from its arguments' values (number, message,
// state): 35100 for a number below 50000; refused for NULL and for a state
// past 255, whose errors are not told here. `constantNumber`: the number is
// written as a constant, `ranBefore`: statements of the batch ran before it,
// where SQL Server may have refused that constant compiling the batch.
StandinError ThrownError(const QVariantList& values, bool constantNumber, bool ranBefore, const QString& original);
