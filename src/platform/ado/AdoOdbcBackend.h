#pragma once
// Pieces of the ODBC back end that are plain functions.
#include "platform/ado/AdoBackend.h"

#include <vector>

// The text ODBC runs for a statement and the order its parameters bind in:
// procedures become "{? = call name(?, ?)}" (return value first, when there is
// one); text commands bind every parameter but the return value, in order.
QString OdbcStatementText(const AdoStatement& statement, std::vector<int>* bindOrder);
