#pragma once
// The T-SQL type a `?` marker's value has on the server. A driver sends a
// statement with markers as sp_executesql with each parameter declared (int,
// nvarchar(12), decimal(10,2) ...); arithmetic, comparisons and conversions
// over the marker follow that type as they do for a column of it.
#include <QString>
#include <QVariant>

// The type of a value bound without one stated: int, bigint, float, real,
// bit, nvarchar(n) (nvarchar(max) past 4000 characters), varbinary(n),
// date, datetime, time; empty for a null of no type.
QString StandinParameterType(const QVariant& value);
