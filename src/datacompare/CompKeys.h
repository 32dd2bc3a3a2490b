#pragma once
// The three key columns of each side travel under the same six names
// (pstrPrimaryCompKey_Source ... pstrTertiaryCompKey_Target) through the data
// comparison's argument sets: DataCompareArgs, CompareStatusArgs,
// CompareDataShowUpArgs, DataUpdateArgs.
#include <QString>

// Copies them from one argument set to another.
template <class To, class From>
void CopyCompKeys(const From& from, To& to) {
  to.pstrPrimaryCompKey_Source = from.pstrPrimaryCompKey_Source;
  to.pstrSecondaryCompKey_Source = from.pstrSecondaryCompKey_Source;
  to.pstrTertiaryCompKey_Source = from.pstrTertiaryCompKey_Source;
  to.pstrPrimaryCompKey_Target = from.pstrPrimaryCompKey_Target;
  to.pstrSecondaryCompKey_Target = from.pstrSecondaryCompKey_Target;
  to.pstrTertiaryCompKey_Target = from.pstrTertiaryCompKey_Target;
}
// Sets them from the sides' key lists (primary, secondary, tertiary).
template <class To>
void SetCompKeys(To& to, const QString (&source)[3], const QString (&target)[3]) {
  to.pstrPrimaryCompKey_Source = source[0];
  to.pstrSecondaryCompKey_Source = source[1];
  to.pstrTertiaryCompKey_Source = source[2];
  to.pstrPrimaryCompKey_Target = target[0];
  to.pstrSecondaryCompKey_Target = target[1];
  to.pstrTertiaryCompKey_Target = target[2];
}
// Reads them into the sides' key lists.
template <class From>
void GetCompKeys(const From& from, QString (&source)[3], QString (&target)[3]) {
  source[0] = from.pstrPrimaryCompKey_Source;
  source[1] = from.pstrSecondaryCompKey_Source;
  source[2] = from.pstrTertiaryCompKey_Source;
  target[0] = from.pstrPrimaryCompKey_Target;
  target[1] = from.pstrSecondaryCompKey_Target;
  target[2] = from.pstrTertiaryCompKey_Target;
}
