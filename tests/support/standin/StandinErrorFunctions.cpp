// The error functions of a CATCH block written into a statement as constants.
#include "StandinErrorFunctions.h"

#include <QVariant>

namespace {

Token literalToken(const QVariant& v, bool unicode) {
  Token k;
  if (!v.isValid() || v.isNull()) {
    k.kind = TokKind::Word;
    k.text = k.value = QStringLiteral("NULL");
  } else if (v.typeId() == QMetaType::QString) {
    k.kind = TokKind::String;
    k.value = v.toString();
    k.national = unicode;
    k.text = (unicode ? QStringLiteral("N") : QString()) + QuoteSqlString(k.value);
  } else {
    k.kind = TokKind::Number;
    k.text = k.value = v.toString();
  }
  return k;
}

}  // namespace

Tokens WithErrorFunctions(const Tokens& t, const StandinError* e, const std::function<int()>& xactState,
                          const QString& statement) {
  Tokens out;
  out.reserve(t.size());
  for (int i = 0; i < t.size(); ++i) {
    const bool call = t[i].kind == TokKind::Word && i + 2 < t.size() && t[i + 1].kind == TokKind::LParen &&
                      t[i + 2].kind == TokKind::RParen;
    QVariant v;
    bool unicode = false;
    if (call && t[i].is("ERROR_NUMBER")) {
      if (e) v = e->number();
    } else if (call && t[i].is("ERROR_MESSAGE")) {
      if (e) v = e->message();
      unicode = true;
    } else if (call && t[i].is("ERROR_SEVERITY")) {
      if (e) v = e->severity();
    } else if (call && t[i].is("ERROR_STATE")) {
      if (e) v = e->state();
    } else if (call && t[i].is("ERROR_LINE")) {
      if (e && e->line() < 0)
        throw StandinError::unsupported(
            QStringLiteral("ERROR_LINE of an error THROW raised again on another line than its own"), statement);
      if (e) v = e->line();
    } else if (call && t[i].is("ERROR_PROCEDURE")) {
      if (e && !e->procedureKnown())
        throw StandinError::unsupported(
            QStringLiteral("ERROR_PROCEDURE of an error THROW raised again outside the module it came from"), statement);
      if (e && !e->procedure().isNull()) v = e->procedure();
      unicode = true;
    } else if (call && t[i].is("XACT_STATE")) {
      v = xactState();
    } else {
      out << t[i];
      continue;
    }
    Token k = literalToken(v, unicode);
    k.pos = t[i].pos;
    out << k;
    i += 2;
  }
  return out;
}

StandinError RethrownError(const StandinError& handled, int line, const QString& module) {
  StandinError again(handled.number(), handled.sqlState(), handled.message(), handled.severity());
  again.setState(handled.state());
  again.setLine(handled.line() == line ? line : -1);
  if (handled.procedure() != module || handled.procedure().isNull() != module.isNull()) again.setProcedureUnknown();
  // Set (empty for the batch) where not known, so that no module around names it as its own.
  again.setProcedure(handled.procedure().isNull() && !again.procedureKnown() ? QStringLiteral("") : handled.procedure());
  return again;
}
