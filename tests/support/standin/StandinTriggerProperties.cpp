#include "StandinTriggerProperties.h"

#include "StandinModel.h"
#include "StandinTriggers.h"

namespace {

// The action a property names by its word (Insert, Update, Delete), or -1.
int actionNamed(const QString& p, const char* prefix, const char* suffix) {
  if (!p.startsWith(QLatin1String(prefix)) || !p.endsWith(QLatin1String(suffix))) return -1;
  const QString word = p.mid(int(qstrlen(prefix)), p.size() - int(qstrlen(prefix)) - int(qstrlen(suffix)));
  if (word == QLatin1String("insert")) return int(TriggerAction::Insert);
  if (word == QLatin1String("update")) return int(TriggerAction::Update);
  if (word == QLatin1String("delete")) return int(TriggerAction::Delete);
  return -1;
}

}  // namespace

bool TriggerObjectProperty(const SiDatabaseModel& m, const SiObjectRow& o, const QString& p, QVariant* value,
                           QString* refusal) {
  *value = QVariant();
  const bool trigger = o.xtype == QLatin1String("TR");
  // Of a trigger.
  if (p.startsWith(QLatin1String("execisfirst")) || p.startsWith(QLatin1String("execislast"))) {
    if (trigger) *refusal = QStringLiteral("OBJECTPROPERTY %1: the firing order of triggers is not kept").arg(p);
    return true;
  }
  const int execAction = actionNamed(p, "execis", "trigger");
  if (execAction >= 0 || p == QLatin1String("execisaftertrigger") || p == QLatin1String("execisinsteadoftrigger") ||
      p == QLatin1String("execistriggernotforrepl")) {
    if (!trigger) return true;
    const SiModule* mod = m.index().modules.value(o.id);
    const TriggerFacts f = mod ? TriggerTextFacts(mod->text) : TriggerFacts();
    bool yes = false;
    if (execAction >= 0) yes = f.actions[execAction];
    else if (p == QLatin1String("execisaftertrigger")) yes = !f.insteadOf;
    else if (p == QLatin1String("execisinsteadoftrigger")) yes = f.insteadOf;
    else yes = f.notForReplication;
    *value = yes ? 1 : 0;
    return true;
  }
  // Of a table or view: its triggers of an action or kind.
  int action = actionNamed(p, "has", "trigger");
  int kind = -1;  // 0 AFTER, 1 INSTEAD OF
  bool tableOnly = false, count = false, first = false;
  if (action < 0 && (action = actionNamed(p, "tablehas", "trigger")) >= 0) tableOnly = true;
  if (action < 0 && (action = actionNamed(p, "table", "triggercount")) >= 0) tableOnly = count = true;
  if (action < 0 && (action = actionNamed(p, "table", "trigger")) >= 0) tableOnly = first = true;
  if (action < 0 && p == QLatin1String("hasaftertrigger")) kind = 0;
  if (action < 0 && p == QLatin1String("hasinsteadoftrigger")) kind = 1;
  if (action < 0 && kind < 0) return false;
  if (!(o.xtype == QLatin1String("U") || (!tableOnly && o.xtype == QLatin1String("V")))) return true;
  int n = 0, firstId = 0;
  for (const SiModule& mod : m.modules) {
    if (mod.xtype != QLatin1String("TR") || mod.parentId != o.id) continue;
    const TriggerFacts f = TriggerTextFacts(mod.text);
    if (action >= 0 ? !f.actions[action] : (kind == 1) != f.insteadOf) continue;
    if (mod.disabled) {
      *refusal = QStringLiteral("OBJECTPROPERTY %1 of a table with a disabled such trigger").arg(p);
      return true;
    }
    ++n;
    firstId = mod.id;
  }
  if (first && n != 1) {
    *refusal = QStringLiteral("OBJECTPROPERTY %1 of a table without exactly one such trigger (which is first, or "
                              "the value for none, is not settled here)")
                   .arg(p);
    return true;
  }
  *value = count ? n : first ? firstId : (n > 0 ? 1 : 0);
  return true;
}
