#pragma once
// The numbers INFORMATION_SCHEMA.COLUMNS gives a column of a type
// (CHARACTER_MAXIMUM_LENGTH, CHARACTER_OCTET_LENGTH, NUMERIC_PRECISION ...,
// as "COLUMNS (Transact-SQL)" of INFORMATION_SCHEMA lists them).
#include <QVariant>

#include "StandinTypes.h"

// charsetCatalog is "master" beside a character set: "COLUMNS (Transact-SQL)"
// names it the database the character set is in.
struct InfoNumbers {
  QVariant charMax, octet, precision, radix, scale, dtPrecision, charsetCatalog, charset;
};

InfoNumbers InfoNumbersOf(const TypeSpec& t);
