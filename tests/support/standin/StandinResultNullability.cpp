#include "StandinResultNullability.h"

bool StatementWidensNullability(const Tokens& s, int b, int e) {
  for (int i = b; i < e; ++i) {
    const Token& k = s[i];
    if (k.kind != TokKind::Word) continue;
    const bool word = i + 1 < e && s[i + 1].kind == TokKind::Word;  // LEFT JOIN, LEFT OUTER, LEFT HASH JOIN; not LEFT(
    if ((k.is("LEFT") || k.is("RIGHT") || k.is("FULL")) && word) return true;
    if (k.is("OUTER") && i + 1 < e && s[i + 1].is("APPLY")) return true;
    if (k.is("ROLLUP") || k.is("CUBE") || k.is("GROUPING") || k.is("PIVOT") || k.is("UNPIVOT")) return true;
    if (k.is("UNION") || k.is("EXCEPT") || k.is("INTERSECT")) return true;
  }
  return false;
}

// "sp_describe_first_result_set": is_nullable of a column is its own;
// "Computed Columns": most expressions are nullable, ISNULL(x, constant) is
// not; a constant is NOT NULL (SelectItemNullability has them). A NOT NULL
// column the statement may fill with NULL (an outer join's other side) or
// meet with another column (a set operation): which, is not settled here.
std::optional<bool> ResultColumnNullability(const QString& item, std::optional<bool> origin, bool widened) {
  if (item == QLatin1String("not")) return false;
  if (item == QLatin1String("null")) return true;
  if (!item.isEmpty() || !origin) return std::nullopt;
  if (*origin) return true;
  if (widened) return std::nullopt;
  return false;
}
