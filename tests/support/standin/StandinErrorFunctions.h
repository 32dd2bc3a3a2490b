#pragma once
// ERROR_NUMBER(), ERROR_MESSAGE(), ERROR_SEVERITY(), ERROR_STATE(),
// ERROR_LINE(), ERROR_PROCEDURE() ("TRY...CATCH (Transact-SQL)": the error
// a CATCH block handles, NULL outside one) and XACT_STATE(), and the error
// THROW alone raises again.
#include <QString>
#include <functional>

#include "StandinError.h"
#include "StandinLexer.h"

// `t` with each of those calls written in as a constant: of `handled` (null
// outside a CATCH block), XACT_STATE() as `xactState` gives it. Reading the
// line or procedure of an error raised again where they are not known is
// refused, `statement` named.
Tokens WithErrorFunctions(const Tokens& t, const StandinError* handled, const std::function<int()>& xactState,
                          const QString& statement);

// The error `THROW;` raises again: the one handled, its number, message,
// severity and state. "THROW (Transact-SQL)" does not tell whether its line
// and procedure are then the error's or the THROW's: they are kept where the
// THROW stands on the error's own `line` (counted as its line is) and in its
// own `module` (null: a batch), else marked not known.
StandinError RethrownError(const StandinError& handled, int line, const QString& module);
