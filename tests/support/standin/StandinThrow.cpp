#include "StandinThrow.h"

#include <QVector>

#include "StandinVariables.h"

namespace {

// "Incorrect syntax near ..." names a token the stand-in does not tell here.
StandinError refused(const QString& why, const QString& original) {
  return StandinError::unsupported(QStringLiteral("%1, which SQL Server refuses or converts as it compiles the batch")
                                       .arg(why),
                                   original);
}

bool integerType(const QString& type) {
  return type == QLatin1String("int") || type == QLatin1String("smallint") || type == QLatin1String("tinyint");
}

// The message as THROW gives it: %% is one %, a % alone is not told here.
bool unescaped(const QString& text, QString* out) {
  out->clear();
  for (int k = 0; k < text.size(); ++k) {
    if (text[k] != u'%') {
      *out += text[k];
      continue;
    }
    if (k + 1 >= text.size() || text[k + 1] != u'%') return false;
    *out += u'%';
    ++k;
  }
  return true;
}

}  // namespace

void CheckThrow(const Tokens& s, int b, int e, const BatchVariables& vars, bool inCatch, const QString& original) {
  if (b + 1 == e) {
    if (inCatch) return;
    throw StandinError(10704, QStringLiteral("42000"),
                       QStringLiteral("To rethrow an error, a THROW statement must be used inside a CATCH block."), 15);
  }
  QVector<int> starts{b + 1};
  for (int k = b + 1; k < e; ++k)
    if (s[k].kind == TokKind::Comma) starts << k + 1;
  starts << e + 1;
  if (starts.size() != 4) throw refused(QStringLiteral("a THROW of other than three arguments"), original);
  for (int a = 0; a < 3; ++a) {
    const int from = starts[a], to = starts[a + 1] - 1;
    if (to - from != 1) throw refused(QStringLiteral("a THROW argument that is no constant or variable"), original);
    const Token& k = s[from];
    const bool variable = k.kind == TokKind::Variable && !k.text.startsWith(QLatin1String("@@"));
    const QString type = variable ? vars.typeOf(k.text).name : QString();
    bool whole = false;
    const qint64 number = k.kind == TokKind::Number ? k.text.toLongLong(&whole) : 0;
    bool fits = false;
    if (a == 0)
      fits = (variable && integerType(type)) || (whole && number <= 2147483647LL);
    else if (a == 1)
      fits = (variable && vars.typeOf(k.text).isText() && type != QLatin1String("text") &&
              type != QLatin1String("ntext")) ||
             k.kind == TokKind::String;
    else
      fits = (variable && integerType(type)) || (whole && number <= 255);
    if (!fits)
      throw refused(QStringLiteral("THROW's %1 written as %2")
                        .arg(QLatin1String(a == 0 ? "number" : a == 1 ? "message" : "state"), k.text),
                    original);
    QString message;
    if (a == 1 && k.kind == TokKind::String && (k.value.size() > 2048 || !unescaped(k.value, &message)))
      throw refused(QStringLiteral("a THROW message longer than 2048 characters or with a % alone"), original);
  }
}

StandinError ThrownError(const QVariantList& v, bool constantNumber, bool ranBefore, const QString& original) {
  if (v.size() != 3) throw refused(QStringLiteral("a THROW of other than three arguments"), original);
  for (const QVariant& x : v)
    if (x.isNull()) throw StandinError::unsupported(QStringLiteral("a THROW argument that is NULL"), original);
  const qint64 number = v[0].toLongLong();
  if (number < 50000) {
    if (constantNumber && ranBefore)
      throw StandinError::unsupported(
          QStringLiteral("THROW's number %1 written as a constant, which SQL Server may refuse compiling the batch, "
                         "after statements of it ran here")
              .arg(number),
          original);
    return {35100, QStringLiteral("42000"),
            QStringLiteral("Error number %1 in the THROW statement is outside the valid range. Specify an error number "
                           "in the valid range of 50000 to 2147483647.")
                .arg(number)};
  }
  const qint64 state = v[2].toLongLong();
  if (state < 0 || state > 255)
    throw StandinError::unsupported(QStringLiteral("THROW's state %1, past a tinyint").arg(state), original);
  QString message;
  const QString written = v[1].toString();
  if (written.size() > 2048 || !unescaped(written, &message))
    throw StandinError::unsupported(QStringLiteral("a THROW message longer than 2048 characters or with a % alone"),
                                    original);
  StandinError thrown(int(number), QStringLiteral("42000"), message, 16);
  thrown.setState(int(state));
  return thrown;
}
