#include "StandinTriggerSwitch.h"

#include "StandinDatabase.h"
#include "StandinDdlParse.h"
#include "StandinError.h"
#include "StandinModel.h"

bool OpensTriggerSwitch(const Tokens& s, int i) {
  return i + 1 < s.size() && (s[i].is("ENABLE") || s[i].is("DISABLE")) && s[i + 1].is("TRIGGER");
}

void SwitchTableTriggers(StandinDatabase& db, SiTable& t, const QStringList& names, bool disable, const QString& text) {
  SiDatabaseModel& m = db.model();
  QVector<SiModule*> found;
  for (const QString& name : names) {
    SiModule* mod = m.module(t.schemaId, name);
    if (!mod || mod->xtype != QLatin1String("TR") || mod->parentId != t.id)
      throw StandinError::unsupported(QStringLiteral("%1 TRIGGER of %2, which is no trigger of table %3")
                                          .arg(disable ? QStringLiteral("DISABLE") : QStringLiteral("ENABLE"), name,
                                               t.name),
                                      text);
    found << mod;
  }
  if (names.isEmpty())
    for (SiModule& mod : m.modules)
      if (mod.xtype == QLatin1String("TR") && mod.parentId == t.id) found << &mod;
  for (SiModule* mod : found) mod->disabled = disable;
  db.modelChanged();
}

void SwitchTriggersStatement(StandinDatabase& db, const Tokens& s, int b, int e, const QString& text) {
  Cur c(s, b, e);
  const bool disable = c.accept("DISABLE") || (c.expect("ENABLE"), false);
  c.expect("TRIGGER");
  QList<QStringList> triggers;
  if (!c.accept("ALL")) {
    do triggers << c.qname();
    while (c.acceptKind(TokKind::Comma));
  }
  c.expect("ON");
  if (c.peek().is("DATABASE") || c.peek().is("ALL"))
    throw StandinError::unsupported(QStringLiteral("a DDL trigger's switch (ON DATABASE, ON ALL SERVER)"), text);
  const QStringList written = c.qname();
  if (!c.done()) throw StandinError::syntax(c.here(), QStringLiteral("end of statement expected"));
  const ObjName n = objectName(db, written);
  SiTable* t = db.model().table(n.schemaId, n.name);
  // A view's INSTEAD OF trigger: the stand-in writes no rows of views, refused.
  if (!t)
    throw StandinError::unsupported(QStringLiteral("%1 TRIGGER on %2, which is no table here")
                                        .arg(disable ? QStringLiteral("DISABLE") : QStringLiteral("ENABLE"),
                                             written.join(u'.')),
                                    text);
  QStringList names;
  for (const QStringList& parts : triggers) {
    // A trigger is in its table's schema; another schema named is no trigger of it.
    if (parts.size() > 2 ||
        (parts.size() == 2 && parts[0].compare(n.schema, Qt::CaseInsensitive) != 0))
      throw StandinError::unsupported(
          QStringLiteral("trigger %1, which is no trigger of table %2").arg(parts.join(u'.'), n.name), text);
    names << parts.last();
  }
  SwitchTableTriggers(db, *t, names, disable, text);
  db.catalogChanged();
}
