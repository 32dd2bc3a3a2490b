#include "StandinFloat.h"

#include <QByteArray>
#include <QString>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "StandinDecimal.h"
#include "StandinRowFailures.h"
#include "StandinValues.h"

namespace {

// |x|'s exact decimal digits, "int.fraction": every double is a finite decimal.
QByteArray exactText(double x) {
  QByteArray buffer(1500, '\0');
  std::snprintf(buffer.data(), size_t(buffer.size()), "%.1100f", std::fabs(x));
  return QByteArray(buffer.constData());
}

// A decimal text rounded (or cut) at `length` places after its point; *tie
// when the digits dropped are exactly half a unit of the last kept.
QByteArray roundedText(const QByteArray& text, int length, bool cut, bool* tie) {
  qsizetype point = text.indexOf('.');
  QByteArray all = text.left(point) + text.mid(point + 1);
  const qsizetype kept = point + length;  // digits left as they are
  *tie = false;
  if (kept >= all.size()) return text;
  if (kept < 0) return "0";
  bool restZero = true;
  for (qsizetype i = kept + 1; i < all.size(); ++i) restZero &= all[i] == '0';
  *tie = !cut && all[kept] == '5' && restZero;
  const bool up = !cut && all[kept] >= '5';
  for (qsizetype i = kept; i < all.size(); ++i) all[i] = '0';
  if (up) {
    qsizetype i = kept - 1;
    for (; i >= 0 && all[i] == '9'; --i) all[i] = '0';
    if (i >= 0) {
      all[i] = char(all[i] + 1);
    } else {
      all.prepend('1');
      ++point;
    }
  }
  return all.left(point) + '.' + all.mid(point);
}

// Whether the rounded decimal's kept digits m, scaled back in doubles as
// m * 10^-length or m / 10^length, give the float nearest the decimal: where
// they part, which one SQL Server returns is on no record.
bool scalingsAgree(const QByteArray& text, int length, double nearest) {
  const qsizetype point = text.indexOf('.');
  const QByteArray all = text.left(point) + text.mid(point + 1);
  const qsizetype kept = point + length;
  if (kept <= 0 || kept >= all.size()) return true;
  const double m = std::strtod(all.left(kept).constData(), nullptr);
  const double down = std::strtod(("1e" + QByteArray::number(-length)).constData(), nullptr);
  const double up = std::strtod(("1e" + QByteArray::number(length)).constData(), nullptr);
  return m * down == nearest && m / up == nearest;
}

void failWith(sqlite3_context* ctx, int number, const char* state, const QString& message) {
  RaiseExpressionFailure(ctx, QStringLiteral("SQLSERVER|%1|%2|%3").arg(number).arg(QLatin1String(state), message).toUtf8());
}

void refuseWith(sqlite3_context* ctx, const char* why) {
  const QByteArray u = QByteArray(kRefusalMark) + why;
  sqlite3_result_error(ctx, u.constData(), int(u.size()));
}

bool isZero(sqlite3_value* v) { return sqlite3_value_double(v) == 0.0; }

// sqlfloat(a, b, op, type)
void fnFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const char op = char(sqlite3_value_text(argv[2])[0]);
  const bool real = std::strcmp(reinterpret_cast<const char*>(sqlite3_value_text(argv[3])), "real") == 0;
  if (op == '/' && sqlite3_value_type(argv[1]) != SQLITE_NULL && isZero(argv[1]))
    return failWith(ctx, 8134, "22012", QStringLiteral("Divide by zero error encountered."));
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  double a = sqlite3_value_double(argv[0]), b = sqlite3_value_double(argv[1]);
  if (real) {
    // The operand of lower precedence is converted to real before the operation.
    a = RealValue(a);
    b = RealValue(b);
  }
  double r = 0;
  switch (op) {
    case '+': r = a + b; break;
    case '-': r = a - b; break;
    case '*': r = a * b; break;
    default: r = a / b; break;
  }
  if (real) {
    // A double holds every sum, difference, product and quotient of two
    // reals closely enough that rounding it to a real is rounding the exact one.
    if (!std::isfinite(r) || std::fabs(r) > double(FLT_MAX))
      return refuseWith(ctx, "a real result past real's range, whose error is not followed here");
    return sqlite3_result_double(ctx, RealValue(r));
  }
  if (!std::isfinite(r))
    return failWith(ctx, 8115, "22003", QStringLiteral("Arithmetic overflow error converting expression to data type float."));
  sqlite3_result_double(ctx, r);
}

struct FloatTotal {
  double sum = 0;
  long long count = 0;
  bool failed = false;
};

template <int sign>
void stepFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* t = static_cast<FloatTotal*>(sqlite3_aggregate_context(ctx, sizeof(FloatTotal)));
  if (!t || t->failed || sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  t->sum += sign * sqlite3_value_double(argv[0]);
  t->count += sign;
  if (!std::isfinite(t->sum)) {
    t->failed = true;
    refuseWith(ctx, "a total of float past float's range: SQL Server's order of adding the rows is not defined");
  }
}

template <bool average>
void finalFloat(sqlite3_context* ctx) {
  auto* t = static_cast<FloatTotal*>(sqlite3_aggregate_context(ctx, 0));
  if (t && t->failed)
    return refuseWith(ctx, "a total of float past float's range: SQL Server's order of adding the rows is not defined");
  if (!t || t->count == 0) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, average ? t->sum / double(t->count) : t->sum);
}

}  // namespace

void RegisterFloatFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, kFloatFunction, 4, flags, nullptr, fnFloat, nullptr, nullptr);
  sqlite3_create_window_function(db, kFloatSumFunction, 1, flags, nullptr, stepFloat<1>, finalFloat<false>,
                                 finalFloat<false>, stepFloat<-1>, nullptr);
  sqlite3_create_window_function(db, kFloatAverageFunction, 1, flags, nullptr, stepFloat<1>, finalFloat<true>,
                                 finalFloat<true>, stepFloat<-1>, nullptr);
}

bool RoundFloat(double x, int length, bool cut, double* out, QString* refusal) {
  bool tie = false;
  const QByteArray text = roundedText(exactText(x), length, cut, &tie);
  const double rounded = std::strtod(text.constData(), nullptr);
  if (tie) *refusal = QStringLiteral("ROUND of a float exactly halfway between two results");
  else if (std::isinf(rounded)) *refusal = QStringLiteral("ROUND of a float to a result past float's range");
  else if (x < 0 && rounded == 0) *refusal = QStringLiteral("ROUND of a negative float to zero");
  else if (!scalingsAgree(text, length, rounded))
    *refusal = QStringLiteral("ROUND of a float whose kept digits times a power of ten is another float");
  if (!refusal->isEmpty()) return false;
  *out = x < 0 ? -rounded : rounded;
  return true;
}
