#include <QHash>

#include "StandinDdlParse.h"

namespace {

QString permissionCode(const QString& p, const Cur& c) {
  // sys.database_permissions.type codes.
  static const QHash<QString, QString> codes = {
      {QStringLiteral("SELECT"), QStringLiteral("SL")},        {QStringLiteral("INSERT"), QStringLiteral("IN")},
      {QStringLiteral("UPDATE"), QStringLiteral("UP")},        {QStringLiteral("DELETE"), QStringLiteral("DL")},
      {QStringLiteral("EXECUTE"), QStringLiteral("EX")},       {QStringLiteral("REFERENCES"), QStringLiteral("RF")},
      {QStringLiteral("ALTER"), QStringLiteral("AL")},         {QStringLiteral("CONTROL"), QStringLiteral("CL")},
      {QStringLiteral("VIEW DEFINITION"), QStringLiteral("VW")}, {QStringLiteral("TAKE OWNERSHIP"), QStringLiteral("TO")},
      {QStringLiteral("CONNECT"), QStringLiteral("CO")},       {QStringLiteral("CREATE TABLE"), QStringLiteral("CRTB")},
      {QStringLiteral("CREATE PROCEDURE"), QStringLiteral("CRPR")}, {QStringLiteral("CREATE VIEW"), QStringLiteral("CRVW")},
      {QStringLiteral("CREATE FUNCTION"), QStringLiteral("CRFN")},
  };
  if (!codes.contains(p)) throw StandinError::unsupported(QStringLiteral("permission %1").arg(p), StatementText(c));
  return codes.value(p);
}

}  // namespace

void RunPermission(StandinDatabase& db, Cur& c) {
  SiDatabaseModel& m = db.model();
  const QString verb = c.peek().text.toUpper();
  ++c.i;
  if (c.accept("GRANT")) c.expect("OPTION"), c.expect("FOR");  // REVOKE GRANT OPTION FOR
  // Each permission with the columns written after it: SELECT (a, b), UPDATE (c).
  QStringList perms;
  QVector<QStringList> permColumns;
  QString current;
  QStringList currentColumns;
  while (!c.done() && !c.peek().is("ON") && !c.peek().is("TO") && !c.peek().is("FROM")) {
    if (c.peek().kind == TokKind::Comma) {
      perms << current;
      permColumns << currentColumns;
      current.clear();
      currentColumns.clear();
    } else if (c.peek().kind == TokKind::LParen) {
      if (current.isEmpty() || !currentColumns.isEmpty()) throw StandinError::syntax(c.peek(), QStringLiteral("("));
      currentColumns = columnList(c);
      continue;
    } else {
      current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + c.peek().text.toUpper();
    }
    ++c.i;
  }
  if (!current.isEmpty()) {
    perms << current;
    permColumns << currentColumns;
  }
  int cls = 0, major = 0;
  QStringList columns;
  QString objectType;
  if (c.accept("ON")) {
    QString scope;
    if (c.peek(1).isOp("::") || (c.peek(1).isOp(":") && c.peek(2).isOp(":"))) {
      scope = c.peek().text.toUpper();
      c.i += c.peek(1).isOp("::") ? 2 : 3;
    }
    if (scope == QLatin1String("SCHEMA")) {
      const QString s = c.name();
      const SiSchema* sc = m.schema(s);
      if (!sc)
        throw StandinError(15151, QStringLiteral("42000"),
                           QStringLiteral("Cannot find the schema '%1', because it does not exist or you do not have "
                                          "permission.")
                               .arg(s));
      cls = 3;
      major = sc->id;
    } else {
      const ObjName n = objectName(db, c.qname());
      cls = 1;
      if (SiTable* t = m.table(n.schemaId, n.name)) {
        major = t->id;
        objectType = QStringLiteral("U");
      } else if (SiModule* mod = m.module(n.schemaId, n.name)) {
        major = mod->id;
        objectType = mod->xtype;
      } else {
        throw StandinError(15151, QStringLiteral("42000"),
                           QStringLiteral("Cannot find the object '%1', because it does not exist or you do not have "
                                          "permission.")
                               .arg(n.name));
      }
      if (c.peek().kind == TokKind::LParen) columns = columnList(c);
    }
  }
  if (!c.accept("TO")) c.expect("FROM");
  QVector<int> grantees;
  do {
    const QString p = c.name();
    const SiPrincipal* pr = m.principal(p);
    if (!pr) throw UnknownPrincipal(p);
    grantees << pr->id;
  } while (c.acceptKind(TokKind::Comma));
  char state = verb == QLatin1String("DENY") ? 'D' : 'G';
  if (c.accept("WITH")) {
    c.expect("GRANT");
    c.expect("OPTION");
    state = 'W';
  }
  // ALL: the permissions that apply to the object.
  QStringList expanded;
  QVector<QStringList> expandedColumns;
  for (int k = 0; k < perms.size(); ++k) {
    const QString& p = perms[k];
    const QStringList cols = permColumns[k].isEmpty() ? columns : permColumns[k];
    if (p == QLatin1String("ALL") || p == QLatin1String("ALL PRIVILEGES")) {
      QStringList all;
      if (objectType == QLatin1String("P") || objectType == QLatin1String("FN"))
        all << QStringLiteral("EXECUTE");
      else
        all << QStringLiteral("DELETE") << QStringLiteral("INSERT") << QStringLiteral("REFERENCES")
            << QStringLiteral("SELECT") << QStringLiteral("UPDATE");
      for (const QString& a : all) {
        expanded << a;
        expandedColumns << cols;
      }
    } else {
      expanded << p;
      expandedColumns << cols;
    }
  }
  for (int k = 0; k < expanded.size(); ++k) {
    const QString& p = expanded[k];
    QVector<int> minors;
    if (expandedColumns[k].isEmpty()) {
      minors << 0;
    } else {
      SiTable* t = cls == 1 ? m.tableById(major) : nullptr;
      for (const QString& col : expandedColumns[k]) {
        const SiColumn* sc = t ? t->column(col) : nullptr;
        if (!sc) throw StandinError::invalidColumn(col);
        minors << sc->colid;
      }
    }
    const QString code = permissionCode(p, c);
    for (int grantee : grantees)
      for (int minor : minors) {
        for (int j = m.permissions.size() - 1; j >= 0; --j) {
          const SiPermission& e = m.permissions[j];
          if (e.cls == cls && e.majorId == major && e.minorId == minor && e.granteeId == grantee && e.type == code)
            m.permissions.remove(j);
        }
        if (verb != QLatin1String("REVOKE"))
          m.permissions.push_back({cls, major, minor, grantee, 1, code, p, state});
      }
  }
}
