#include "StandinCheckIdent.h"

#include "StandinDatabase.h"
#include "StandinDdlParse.h"
#include "StandinError.h"
#include "StandinIdentity.h"
#include "StandinModel.h"
#include "StandinSqlite.h"
#include "StandinTransaction.h"

namespace {

[[noreturn]] void refuse(const QString& why, const QString& text) { throw StandinError::unsupported(why, text); }

}  // namespace

void DbccStatement(StandinDatabase& db, sqlite3* conn, SessionTransaction& tran, const Tokens& s, int b, int e,
                   const QString& text) {
  Cur c(s, b + 1, e);
  if (!c.peek().is("CHECKIDENT")) refuse(QStringLiteral("DBCC %1").arg(c.peek().text), text);
  ++c.i;
  if (c.peek().kind != TokKind::LParen) throw StandinError::syntax(c.here(), QStringLiteral("( expected"));
  const int close = c.close();
  ++c.i;
  // The table: a string ('dbo.T', N'T') or a name as written ([dbo].[T], T).
  QStringList parts;
  if (c.peek().kind == TokKind::String) {
    const Tokens inner = Significant(Tokenize(c.peek().value));
    if (inner.isEmpty() || ReadNameParts(inner, 0, int(inner.size()), &parts) != int(inner.size()))
      refuse(QStringLiteral("DBCC CHECKIDENT of a table name not read"), text);
    ++c.i;
  } else {
    c.i = ReadNameParts(s, c.i, close, &parts);
  }
  enum { Check, NoReseed, Reseed } how = Check;
  bool hasValue = false;
  qint64 value = 0;
  if (c.acceptKind(TokKind::Comma)) {
    if (c.accept("NORESEED")) {
      how = NoReseed;
    } else {
      c.expect("RESEED");
      how = Reseed;
      if (c.acceptKind(TokKind::Comma)) {
        const bool number = c.peek().kind == TokKind::Number ||
                            ((c.peek().isOp("-") || c.peek().isOp("+")) && c.peek(1).kind == TokKind::Number);
        if (!number) refuse(QStringLiteral("DBCC CHECKIDENT with a reseed value that is no constant"), text);
        value = c.signedNumber();
        hasValue = true;
      }
    }
  }
  if (c.i != close) throw StandinError::syntax(c.here(), QStringLiteral(") expected"));
  c.i = close + 1;
  if (c.accept("WITH")) c.expect("NO_INFOMSGS");
  if (!c.done()) throw StandinError::syntax(c.here(), QStringLiteral("end of statement expected"));

  if (parts.isEmpty() || parts.last().startsWith(u'#'))
    refuse(QStringLiteral("DBCC CHECKIDENT of a temporary table"), text);
  const ObjName n = objectName(db, parts);
  SiTable* t = db.model().table(n.schemaId, n.name);
  const SiColumn* col = t ? t->identityColumn() : nullptr;
  if (!col) refuse(QStringLiteral("DBCC CHECKIDENT of %1, which is no table with an identity column").arg(n.name), text);
  if (how == NoReseed) return;
  if (tran.count() > 0) refuse(QStringLiteral("DBCC CHECKIDENT inside a transaction"), text);
  IdentityCounters& ids = db.identities();
  if (ids.increment(t->id) < 0) refuse(QStringLiteral("DBCC CHECKIDENT of a column with a negative increment"), text);
  if (hasValue) return ids.reseedTo(t->id, value);
  // Raised to the largest value stored where the current one is below it.
  const QVector<QVariantList> rows =
      SqliteQuery(conn, QStringLiteral("SELECT MAX(%1) FROM %2.%3")
                            .arg(QuoteSqliteName(col->name), QuoteSqliteName(n.schema), QuoteSqliteName(t->name)));
  const QVariant largest = rows.value(0).value(0);
  if (largest.isNull()) return;
  const std::optional<qint64> current = ids.current(t->id);
  if (!current) refuse(QStringLiteral("DBCC CHECKIDENT RESEED of a table with rows and no identity value made"), text);
  if (*current < largest.toLongLong()) ids.setCurrent(t->id, largest.toLongLong());
}
