#pragma once
// The order of one column's values as its type orders them (the data viewer's
// sort on a heading): numbers by value, however the driver hands them over,
// points in time by time, datetimeoffset by its instant, uniqueidentifier in
// SQL Server's byte order, binary by its bytes, text as its collation sorts it.
#include <QCollator>
#include <QString>
#include <QVariant>

enum class ColumnSortKind { Text, Number, ExactNumber, Temporal, Instant, Guid, Bytes, Other };

// From the type the server stores (an alias type's base), any letter case.
ColumnSortKind ColumnSortKindOf(const QString& pstrSystemType);

// Text as SQL Server sorts it under a collation (its name as the catalog gives
// it; "" when not known, taken for Latin1_General_CI_AS): by the rules of the
// collation's language, so "Éclair" sorts among the E's; accents, kana and
// width folded away where the collation does not tell them apart, letter case
// counted only where it does (lower case first); a binary collation by code
// units. Blanks that end a text do not count. Texts a collation finds equal
// compare equal (a stable sort keeps their order).
class TextSortOrder {
 public:
  explicit TextSortOrder(const QString& pstrCollation = QString());
  int Compare(const QString& a, const QString& b) const;

 private:
  bool m_binary = false;
  quint8 m_folds = 0;
  QCollator m_collator;
};

// Below, at or above zero as a sorts before, with or after b; NULLs first.
// Text sorts as under a collation not known.
int CompareColumnValues(const QVariant& a, const QVariant& b, ColumnSortKind kind);

// One column's order: its type's, a text column's under its collation.
class ColumnSortOrder {
 public:
  explicit ColumnSortOrder(const QString& pstrSystemType = QString(), const QString& pstrCollation = QString());
  ColumnSortKind Kind() const { return m_kind; }
  // As CompareColumnValues.
  int Compare(const QVariant& a, const QVariant& b) const;

 private:
  ColumnSortKind m_kind;
  TextSortOrder m_text;
};
