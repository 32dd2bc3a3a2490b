#include "StandinSetOptions.h"

#include "StandinError.h"

namespace {

// An ON/OFF option and the value the stand-in follows: 1 ON, 0 OFF, -1
// either (it changes no answer here).
struct Switch {
  const char* name;
  int followed;
};

const Switch kSwitches[] = {
    // "SET ANSI_NULLS": OFF makes `= NULL` true for NULL; "SET QUOTED_IDENTIFIER": OFF reads "x" as a string;
    // "SET CONCAT_NULL_YIELDS_NULL": OFF makes 'a' + NULL 'a'; "SET ANSI_WARNINGS": OFF gives NULL for 1/0;
    // "SET ANSI_PADDING": OFF trims stored trailing blanks; "SET ANSI_NULL_DFLT_ON"/"_OFF": a new column's nullability.
    {"ANSI_NULLS", 1},
    {"QUOTED_IDENTIFIER", 1},
    {"CONCAT_NULL_YIELDS_NULL", 1},
    {"ANSI_WARNINGS", 1},
    {"ANSI_PADDING", 1},
    {"ANSI_NULL_DFLT_ON", 1},
    {"ANSI_NULL_DFLT_OFF", 0},
    // "SET IMPLICIT_TRANSACTIONS": ON opens a transaction at the first INSERT, SELECT ...;
    // "SET NUMERIC_ROUNDABORT": ON fails a rounding; "SET ARITHIGNORE", "SET CURSOR_CLOSE_ON_COMMIT".
    {"IMPLICIT_TRANSACTIONS", 0},
    {"NUMERIC_ROUNDABORT", 0},
    {"ARITHIGNORE", 0},
    {"CURSOR_CLOSE_ON_COMMIT", 0},
    // "SET NOEXEC", "SET FMTONLY", "SET PARSEONLY", "SET SHOWPLAN_...": ON runs nothing or answers with plans.
    {"NOEXEC", 0},
    {"FMTONLY", 0},
    {"PARSEONLY", 0},
    {"SHOWPLAN_TEXT", 0},
    {"SHOWPLAN_ALL", 0},
    {"SHOWPLAN_XML", 0},
    // Messages and plans only: no answer changes ("SET ARITHABORT": with ANSI_WARNINGS ON an
    // arithmetic error ends the statement either way).
    {"NOCOUNT", -1},
    {"ARITHABORT", -1},
    {"XACT_ABORT", -1},
    {"FORCEPLAN", -1},
    {"REMOTE_PROC_TRANSACTIONS", -1},
};

const Switch* findSwitch(const Token& t) {
  for (const Switch& sw : kSwitches)
    if (t.is(sw.name)) return &sw;
  return nullptr;
}

[[noreturn]] void refuse(const QString& why, const Tokens& s, int b, int e) {
  QStringList words;
  for (int k = b; k < e; ++k) words << s[k].text;
  throw StandinError::unsupported(why, words.join(u' '));
}

// The single number after the option, or refused.
qint64 number(const Tokens& s, int at, int b, int e) {
  const bool negative = at + 1 < e && s[at].isOp("-");
  const int k = negative ? at + 1 : at;
  bool ok = k + 1 == e && s[k].kind == TokKind::Number;
  const qint64 n = ok ? s[k].value.toLongLong(&ok) : 0;
  if (!ok) refuse(QStringLiteral("SET %1 other than a number").arg(s[b + 1].text.toUpper()), s, b, e);
  return negative ? -n : n;
}

}  // namespace

void CheckSetOption(const Tokens& s, int b, int e) {
  if (b + 1 >= e) return;
  const Token& o = s[b + 1];
  for (const char* own : {"IDENTITY_INSERT", "DATEFORMAT", "DATEFIRST", "LANGUAGE", "LOCK_TIMEOUT", "TRANSACTION",
                          "DEADLOCK_PRIORITY", "QUERY_GOVERNOR_COST_LIMIT", "CONTEXT_INFO"})
    if (o.is(own)) return;
  // "SET ROWCOUNT": n > 0 stops every statement after n rows; 0 is no limit.
  if (o.is("ROWCOUNT")) {
    if (number(s, b + 2, b, e) != 0) refuse(QStringLiteral("SET ROWCOUNT other than 0"), s, b, e);
    return;
  }
  // "SET TEXTSIZE": how much of a max or text value a SELECT returns, which the driver sets its own way.
  if (o.is("TEXTSIZE")) refuse(QStringLiteral("SET TEXTSIZE"), s, b, e);
  // "SET ANSI_DEFAULTS": ON or OFF sets IMPLICIT_TRANSACTIONS, ANSI_NULLS ... together, one of them each way
  // to a value not followed here.
  if (o.is("ANSI_DEFAULTS")) refuse(QStringLiteral("SET ANSI_DEFAULTS"), s, b, e);
  // SET STATISTICS {IO | TIME | XML | PROFILE} [, ...] {ON | OFF}: XML and PROFILE ON add result sets.
  if (o.is("STATISTICS")) {
    int k = b + 2;
    bool addsResults = false;
    for (;; ++k) {
      if (k >= e || !(s[k].is("IO") || s[k].is("TIME") || s[k].is("XML") || s[k].is("PROFILE")))
        refuse(QStringLiteral("SET STATISTICS form"), s, b, e);
      addsResults |= s[k].is("XML") || s[k].is("PROFILE");
      if (k + 1 < e && s[k + 1].kind == TokKind::Comma) ++k;
      else break;
    }
    if (k + 2 != e || !(s[k + 1].is("ON") || s[k + 1].is("OFF"))) refuse(QStringLiteral("SET STATISTICS form"), s, b, e);
    if (addsResults && s[k + 1].is("ON")) refuse(QStringLiteral("SET STATISTICS XML or PROFILE ON"), s, b, e);
    return;
  }
  // option [, option ...] {ON | OFF}
  QVector<const Switch*> named;
  int k = b + 1;
  for (;; ++k) {
    const Switch* sw = k < e ? findSwitch(s[k]) : nullptr;
    if (!sw) refuse(QStringLiteral("SET option %1").arg(k < e ? s[k].text : QString()), s, b, e);
    named << sw;
    if (k + 1 < e && s[k + 1].kind == TokKind::Comma) ++k;
    else break;
  }
  if (k + 2 != e || !(s[k + 1].is("ON") || s[k + 1].is("OFF"))) refuse(QStringLiteral("SET option form"), s, b, e);
  const int on = s[k + 1].is("ON") ? 1 : 0;
  for (const Switch* sw : named)
    if (sw->followed != -1 && sw->followed != on)
      refuse(QStringLiteral("SET %1 %2").arg(QLatin1String(sw->name), on ? QStringLiteral("ON") : QStringLiteral("OFF")),
             s, b, e);
}
