#include "StandinScript.h"

#include <QRegularExpression>

#include "StandinAccessProcedures.h"
#include "StandinDatabase.h"
#include "StandinRename.h"
#include "StandinRewrite.h"
#include "StandinServer.h"
#include "StandinUserTypes.h"

namespace {

// Top-level comma-separated pieces of [from, to).
QVector<QPair<int, int>> arguments(const Tokens& s, int from, int to) {
  QVector<QPair<int, int>> out;
  int depth = 0, start = from;
  for (int i = from; i < to; ++i) {
    if (s[i].kind == TokKind::LParen) ++depth;
    if (s[i].kind == TokKind::RParen) --depth;
    if (depth == 0 && s[i].kind == TokKind::Comma) {
      out.push_back({start, i});
      start = i + 1;
    }
  }
  if (start < to) out.push_back({start, to});
  return out;
}

// A constant argument: a string, a signed number or NULL.
QVariant constant(const Tokens& s, QPair<int, int> r, const QString& original) {
  const int n = r.second - r.first;
  const Token& t = s[r.first];
  if (t.kind == TokKind::Variable) throw StandinError::unsupported(QStringLiteral("variable %1").arg(t.text), original);
  if (n == 1 && t.kind == TokKind::String) return t.value;
  // An integer as a number; a decimal or float constant (no type RAISERROR takes) as a double.
  auto number = [](const QString& text, int sign) -> QVariant {
    bool whole = false;
    const qlonglong v = text.toLongLong(&whole);
    return whole ? QVariant(sign * v) : QVariant(sign * text.toDouble());
  };
  if (n == 1 && t.kind == TokKind::Number) return number(t.text, 1);
  if (n == 2 && (t.isOp("-") || t.isOp("+")) && s[r.first + 1].kind == TokKind::Number)
    return number(s[r.first + 1].text, t.isOp("-") ? -1 : 1);
  if (n == 1 && t.is("NULL")) return {};
  throw StandinError::unsupported(QStringLiteral("argument other than a constant"), original);
}

// printf-style substitution as "RAISERROR (Transact-SQL)" documents it:
// %[flag][width][.precision][h|l|I64]type, types d i o s u x X, flags - + 0
// # and blank, `*` taking a width or precision from the arguments (`<<%*.*s>>`
// with 7, 3, N'abcde' is `<<    abc>>`), an integer's precision its least
// digits. What the page leaves open is refused: another type or a lone %, an
// argument of another type than its conversion's (SQL Server fails it), a
// conversion without argument, a negative value for o u x X, and the 0 flag
// before 9.0 (SQL Server 2000's page: ignored for integers).
QString formatMessage(const QString& format, const QVariantList& args, int major) {
  static const QRegularExpression spec(
      QStringLiteral(R"(%([-+ 0#]*)(\*|\d+)?(?:\.(\*|\d+))?(h|l|I64)?([diouxXs])|%%)"));
  auto refuse = [&](const QString& why) -> void { throw StandinError::unsupported(why, format); };
  QString out;
  qsizetype at = 0;
  int next = 0;
  auto takeArgument = [&]() -> QVariant {
    if (next >= args.size()) refuse(QStringLiteral("RAISERROR format with more conversions than arguments"));
    return args[next++];
  };
  auto takeNumber = [&]() -> qint64 {
    const QVariant v = takeArgument();
    if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int)
      refuse(QStringLiteral("RAISERROR width or precision that is no integer"));
    return v.toLongLong();
  };
  auto it = spec.globalMatch(format);
  auto plain = [&](qsizetype to) {
    const QString text = format.mid(at, to - at);
    if (text.contains(u'%')) refuse(QStringLiteral("RAISERROR format with a % that is no conversion"));
    out += text;
  };
  while (it.hasNext()) {
    const auto m = it.next();
    plain(m.capturedStart());
    at = m.capturedEnd();
    if (m.captured() == QLatin1String("%%")) {
      out += u'%';
      continue;
    }
    const QString flags = m.captured(1);
    int width = m.captured(2) == QLatin1String("*") ? int(takeNumber()) : m.captured(2).toInt();
    const bool hasPrecision = m.capturedStart(3) >= 0;
    const int precision = m.captured(3) == QLatin1String("*") ? int(takeNumber()) : m.captured(3).toInt();
    const QChar type = m.captured(5)[0];
    const QVariant v = takeArgument();
    bool left = flags.contains(u'-');
    if (width < 0) {  // a negative width from the arguments, as printf takes it
      left = true;
      width = -width;
    }
    QString piece;
    if (v.isNull()) {
      piece = QStringLiteral("(null)");
    } else if (type == u's') {
      if (v.typeId() != QMetaType::QString) refuse(QStringLiteral("RAISERROR %s of an argument that is no string"));
      piece = v.toString();
      if (hasPrecision) piece = piece.left(precision);
    } else {
      if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Int)
        refuse(QStringLiteral("RAISERROR %%1 of an argument that is no integer").arg(type));
      const qint64 n = v.toLongLong();
      if (m.captured(4) == QLatin1String("h") && (n < -32768 || n > 32767))
        refuse(QStringLiteral("RAISERROR %h of a value past smallint"));
      const bool isSigned = type == u'd' || type == u'i';
      if (!isSigned && n < 0) refuse(QStringLiteral("RAISERROR %o, %u, %x or %X of a negative value"));
      piece = QString::number(isSigned ? qAbs(n) : n, type == u'o' ? 8 : type == u'x' || type == u'X' ? 16 : 10);
      if (type == u'X') piece = piece.toUpper();
      if (hasPrecision && piece.size() < precision) piece = piece.rightJustified(precision, u'0');
      if (flags.contains(u'#') && n != 0)
        piece.prepend(type == u'o' ? QStringLiteral("0") : type == u'x' ? QStringLiteral("0x") : type == u'X' ? QStringLiteral("0X") : QString());
      QString sign;
      if (isSigned) sign = n < 0 ? QStringLiteral("-") : flags.contains(u'+') ? QStringLiteral("+") : flags.contains(u' ') ? QStringLiteral(" ") : QString();
      if (flags.contains(u'0') && !left) {
        if (major < 9) refuse(QStringLiteral("RAISERROR 0 flag before SQL Server 2005"));
        if (!hasPrecision && piece.size() + sign.size() < width) piece = piece.rightJustified(width - sign.size(), u'0');
      }
      piece.prepend(sign);
    }
    if (piece.size() < width) piece = left ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
    out += piece;
  }
  plain(format.size());
  return out;
}

}  // namespace

namespace {

// RAISERROR's parts as written: SQL Server parses them with the batch.
struct RaiseError {
  QVariantList values;  // message or number, severity, state, arguments
  bool log = false;
  bool setError = false;
  bool old = false;  // RAISERROR 50001 'text'
};

RaiseError parseRaiseError(const Tokens& s, int b, int e, int major) {
  const QString original = TokenText(s, b, e);
  RaiseError r;
  int i = b + 1;
  if (i < e && s[i].kind == TokKind::LParen) {
    const int close = MatchingParen(s, i);
    if (close < 0 || close >= e) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
    const auto args = arguments(s, i + 1, close);
    if (args.size() < 3) throw StandinError::syntax(s[close], QStringLiteral("severity and state expected"));
    for (const auto& a : args) r.values << constant(s, a, original);
    i = close + 1;
    if (i < e && s[i].is("WITH")) {
      for (++i; i < e; ++i) {
        if (s[i].kind == TokKind::Comma) continue;
        if (s[i].is("LOG")) r.log = true;
        else if (s[i].is("SETERROR")) r.setError = true;
        else if (!s[i].is("NOWAIT")) throw StandinError::syntax(s[i], QStringLiteral("LOG, NOWAIT or SETERROR expected"));
      }
    }
    if (i < e) throw StandinError::syntax(s[i], QString());
    return r;
  }
  if (major < 11 && i + 1 < e && s[i].kind == TokKind::Number && s[i + 1].kind == TokKind::String) {
    if (i + 2 < e) throw StandinError::syntax(s[i + 2], QString());
    r.old = true;
    r.values << s[i].text.toLongLong() << s[i + 1].value;
    return r;
  }
  throw StandinError::syntax(TokenAt(s, i), QStringLiteral("'(' expected after RAISERROR"));
}

}  // namespace

void CheckRaiseErrorStatement(const Tokens& s, int b, int e, int major) { parseRaiseError(s, b, e, major); }

std::optional<StandinError> RaiseErrorStatement(const Tokens& s, int b, int e, int major) {
  const RaiseError r = parseRaiseError(s, b, e, major);
  if (r.old) {
    // RAISERROR 50001 'text': severity 16, no substitution.
    StandinError raised(int(r.values[0].toLongLong()), QStringLiteral("42000"), r.values[1].toString(), 16);
    raised.setState(1);
    return raised;
  }
  const QVariantList& values = r.values;
  // "RAISERROR": severity below 0 is 0, above 25 is 25; a negative state is 1, one past 255 "should not be used".
  const int severity = qBound(0, int(values[1].toLongLong()), 25);
  const qint64 writtenState = values[2].toLongLong();
  if (writtenState > 255) throw StandinError::unsupported(QStringLiteral("RAISERROR state past 255"), TokenText(s, b, e));
  const int state = writtenState < 0 ? 1 : int(writtenState);
  int number = 50000;
  QString message;
  if (values[0].typeId() == QMetaType::QString) {
    message = formatMessage(values[0].toString(), values.mid(3), major);
  } else {
    number = int(values[0].toLongLong());
    if (number < 13000 || number == 50000)
      return StandinError(2732, QStringLiteral("42000"),
                          QStringLiteral("Error number %1 is invalid. The number must be from 13000 through "
                                         "2147483647 and it cannot be 50000.")
                              .arg(number));
    // sys.messages holds SQL Server's own texts below 50000, which the stand-in does not have.
    if (number < 50000)
      throw StandinError::unsupported(QStringLiteral("RAISERROR of SQL Server's message %1").arg(number),
                                      TokenText(s, b, e));
    // No message was added with sp_addmessage here.
    return StandinError(18054, QStringLiteral("42000"),
                        QStringLiteral("Error %1, severity %2, state %3 was raised, but no message with that error "
                                       "number was found in sys.messages. If error is larger than 50000, make sure "
                                       "the user-defined message is added using sp_addmessage.")
                            .arg(number)
                            .arg(severity)
                            .arg(values[2].toLongLong()));
  }
  if (severity > 18 && !r.log)
    return StandinError(2754, QStringLiteral("42000"),
                        QStringLiteral("Error severity levels greater than 18 can only be specified by members of "
                                       "the sysadmin role, using the WITH LOG option."));
  // "RAISERROR": SETERROR sets @@ERROR to 50000 whatever the severity; a message's @@ERROR is not followed here.
  if (severity <= 10 && r.setError)
    throw StandinError::unsupported(QStringLiteral("RAISERROR WITH SETERROR of severity 10 or below"), TokenText(s, b, e));
  if (severity <= 10) return std::nullopt;  // a message, not an error
  StandinError raised(number, QStringLiteral("42000"), message, severity);
  raised.setState(state);
  return raised;
}

void UpdateStatisticsStatement(StandinServer& server, StandinDatabase& current, const Tokens& s, int b, int e) {
  QStringList parts;
  int i = ReadNameParts(s, b + 2, e, &parts);
  const QString written = parts.join(u'.');
  StandinDatabase* db = &current;
  if (parts.size() == 3 && !parts[0].isEmpty()) db = server.database(parts[0]);
  if (parts.size() > 3 || !db) throw StandinError::invalidObject(written);
  const QString schemaName = parts.size() >= 2 && !parts[parts.size() - 2].isEmpty() ? parts[parts.size() - 2]
                                                                                      : QStringLiteral("dbo");
  SiDatabaseModel& m = db->model();
  const SiSchema* schema = m.schema(schemaName);
  const SiTable* table = schema ? m.table(schema->id, parts.last()) : nullptr;
  const SiModule* view = schema && !table ? m.module(schema->id, parts.last()) : nullptr;
  if (!table && !(view && view->xtype == QLatin1String("V"))) throw StandinError::invalidObject(written);
  const QVector<SiIndex>& indexes = table ? table->indexes : view->indexes;
  QStringList names;
  if (i < e && s[i].kind == TokKind::LParen) {
    const int close = MatchingParen(s, i);
    if (close < 0 || close >= e) throw StandinError::syntaxUnplaced(QStringLiteral("unbalanced parenthesis"));
    for (int k = i + 1; k < close; ++k)
      if (s[k].isName()) names << s[k].value;
    i = close + 1;
  } else if (i < e && s[i].isName() && !s[i].is("WITH")) {
    names << s[i++].value;
  }
  for (const QString& n : names) {
    bool found = false;
    for (const SiIndex& x : indexes) found |= x.name.compare(n, Qt::CaseInsensitive) == 0;
    if (!found)
      throw StandinError::unsupported(QStringLiteral("statistics %1 that are not an index of %2").arg(n, written),
                                      TokenText(s, b, e));
  }
  if (i < e && !s[i].is("WITH")) throw StandinError::syntax(s[i], QString());
  // The statistics options (FULLSCAN, SAMPLE n PERCENT, ...) change nothing here.
}

namespace {

// A system procedure's arguments by position or by @name = value; a name
// without quotes is its own text (sp_addtype birthday, datetime). Null for
// one not given.
QStringList procedureArguments(const Tokens& s, int i, int e, const QString& procedure, const QStringList& names,
                               const QString& original) {
  QStringList values(names.size());
  int position = 0;
  for (auto a : arguments(s, i, e)) {
    int slot = position++;
    if (s[a.first].kind == TokKind::Variable && a.first + 1 < a.second && s[a.first + 1].isOp("=")) {
      slot = int(names.indexOf(s[a.first].text.toLower()));
      if (slot < 0)
        throw StandinError(8145, QStringLiteral("42000"),
                           QStringLiteral("%1 is not a parameter for procedure %2.").arg(s[a.first].text, procedure));
      a.first += 2;
    }
    if (slot >= names.size())
      throw StandinError(8144, QStringLiteral("42000"),
                         QStringLiteral("Procedure or function %1 has too many arguments specified.").arg(procedure));
    if (a.second - a.first == 1 && s[a.first].isName() && !s[a.first].is("NULL")) values[slot] = s[a.first].value;
    else values[slot] = constant(s, a, original).toString();
  }
  return values;
}

}  // namespace

bool RunBatchProcedure(StandinDatabase& db, const Tokens& s, int b, int e, bool inTransaction) {
  QStringList parts;
  const int i = ReadNameParts(s, b, e, &parts);
  const QString procedure = parts.last().toLower();
  const QString original = TokenText(s, b, e);
  if (procedure == QLatin1String("sp_addtype")) {
    const QStringList values = procedureArguments(
        s, i, e, QStringLiteral("sp_addtype"),
        {QStringLiteral("@typename"), QStringLiteral("@phystype"), QStringLiteral("@nulltype"), QStringLiteral("@owner")},
        original);
    AddUserType(db, values[0], values[1], values[2], values[3]);
    return true;
  }
  if (procedure == QLatin1String("sp_rename")) {
    const QStringList values = procedureArguments(
        s, i, e, QStringLiteral("sp_rename"),
        {QStringLiteral("@objname"), QStringLiteral("@newname"), QStringLiteral("@objtype")}, original);
    if (values[0].isNull() || values[1].isNull())
      throw StandinError(201, QStringLiteral("42000"),
                         QStringLiteral("Procedure or function 'sp_rename' expects parameter '%1', which was not "
                                        "supplied.")
                             .arg(values[0].isNull() ? QStringLiteral("@objname") : QStringLiteral("@newname")));
    RenameObject(db, values[0], values[1], values[2]);
    return true;
  }
  if (db.model().major < 9 && procedure == QLatin1String("sp_addlogin")) {
    AddLogin(db,
             procedureArguments(s, i, e, QStringLiteral("sp_addlogin"),
                                {QStringLiteral("@loginame"), QStringLiteral("@passwd"), QStringLiteral("@defdb"),
                                 QStringLiteral("@deflanguage"), QStringLiteral("@sid"), QStringLiteral("@encryptopt")},
                                original),
             inTransaction);
    return true;
  }
  if (db.model().major < 9 && procedure == QLatin1String("sp_grantdbaccess")) {
    GrantDbAccess(db,
                  procedureArguments(s, i, e, QStringLiteral("sp_grantdbaccess"),
                                     {QStringLiteral("@loginame"), QStringLiteral("@name_in_db")}, original),
                  inTransaction);
    return true;
  }
  return false;
}

bool HelpTextProcedure(StandinDatabase& db, const Tokens& s, int b, int e, StandinResultSet* out) {
  QStringList parts;
  const int i = ReadNameParts(s, b, e, &parts);
  if (parts.isEmpty() || parts.last().compare(QLatin1String("sp_helptext"), Qt::CaseInsensitive) != 0) return false;
  const QString original = TokenText(s, b, e);
  const auto args = arguments(s, i, e);
  if (args.isEmpty())
    throw StandinError(201, QStringLiteral("42000"),
                       QStringLiteral("Procedure or function 'sp_helptext' expects parameter '@objname', which was "
                                      "not supplied."));
  QPair<int, int> a = args[0];
  if (s[a.first].kind == TokKind::Variable && a.first + 1 < a.second && s[a.first + 1].isOp("=")) a.first += 2;
  const QString written = a.second - a.first == 1 && s[a.first].isName() ? s[a.first].value
                                                                          : constant(s, a, original).toString();
  SiDatabaseModel& m = db.model();
  const Tokens nameToks = Significant(Tokenize(written));
  QStringList name;
  ReadNameParts(nameToks, 0, nameToks.size(), &name);
  const SiSchema* schema = name.isEmpty() ? nullptr : m.schema(name.size() >= 2 ? name[name.size() - 2] : QStringLiteral("dbo"));
  QString text;
  bool found = false;
  if (schema) {
    const SiModelIndex& ix = m.index();
    const int id = ix.names.value(SiModelIndex::key(schema->id, name.last()));
    if (const SiModule* mod = ix.modules.value(id)) {
      text = mod->text;
      found = true;
    } else if (id) {
      if (!m.constraintDefinition(id, &text) || text.isEmpty())
        throw StandinError(15197, QStringLiteral("42000"),
                           QStringLiteral("There is no text for object '%1'.").arg(written));
      found = true;
    }
  }
  if (!found)
    throw StandinError(15009, QStringLiteral("42000"),
                       QStringLiteral("The object '%1' does not exist in database '%2' or is invalid for this "
                                      "operation.")
                           .arg(written, m.name));
  StandinColumn col;
  col.name = QStringLiteral("Text");
  col.typeName = QStringLiteral("nvarchar");
  col.size = 255;
  out->columns = {col};
  out->rows.clear();
  qsizetype at = 0;
  while (at < text.size()) {
    qsizetype end = text.indexOf(u'\n', at);
    end = end < 0 ? text.size() : end + 1;
    for (qsizetype piece = at; piece < end; piece += 255) out->rows.push_back({text.mid(piece, qMin<qsizetype>(255, end - piece))});
    at = end;
  }
  return true;
}
