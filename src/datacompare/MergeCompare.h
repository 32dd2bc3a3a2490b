#pragma once
// Comparing by key as the rows come: both sides are read ORDER BY the key, so
// where the program can reproduce the server's order of a key column the two
// streams merge like two sorted lists, and memory no longer grows with the
// table. The order of each kind below is SQL Server's; where a server orders
// otherwise (another collation, a type read as text), the comparison notices
// the first row out of order and reads both sides again into memory.
#include "datacompare/RecordCompare.h"
#include "platform/ado/AdoBackend.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How a key column orders; None: the program cannot tell the server's order
// (text under a linguistic collation, sql_variant, datetimeoffset ...).
enum class MergeKeyKind { None, Number, Float, Bool, Temporal, TemporalText, Binary, Guid, BinaryText };

// The kind of a key column of this type whose values compare under this
// collation ("" for a column without one).
MergeKeyKind MergeKeyKindOf(const AdoColumnInfo& column, const QString& collation);

// SQL Server's orders, -1, 0 or 1.
// Binary: byte by byte, the shorter padded with 0x00.
int CompareBinaryKeys(QByteArrayView a, QByteArrayView b);
// _BIN2 text: by code points; trailing U+0020 are already dropped.
int CompareCodePoints(QStringView a, QStringView b);
// uniqueidentifier texts ("{6F9619FF-8B86-D011-B42D-00C04FC964FF}", braces
// optional, any letter case): bytes 10-15 first, then 8-9, 6-7, 4-5, 0-3.
// *ok false when a text is no uniqueidentifier.
int CompareGuidTexts(QStringView a, QStringView b, bool* ok);
// Plain decimals in one spelling ("-12.5", "0", "3"): by value.
int CompareCanonicalDecimals(QStringView a, QStringView b);

// A row source that can read its rows again from the first, as the
// comparison does when a side's rows turn out not to be in key order.
class RestartableRowSource : public RowSource {
 public:
  // False when the rows cannot be read again (the reason goes with AdoError).
  virtual bool Restart() = 0;
};
