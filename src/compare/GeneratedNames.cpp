#include "compare/GeneratedNames.h"

#include "core/mdlMisc_Text.h"
#include "sqlserver/modConstraints.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>

namespace {

const QRegularExpression& BracketedName() {
  static const QRegularExpression re(QStringLiteral(R"(\[(?:[^\]]|\]\])*\])"));
  return re;
}

QString Unbracket(const QString& token) { return token.mid(1, token.size() - 2).replace(QStringLiteral("]]"), QStringLiteral("]")); }

// One line with its generated names set aside: the key two corresponding
// lines share, and the bracketed tokens that were set aside, in order (none:
// the key is the line itself, letter case and white space as for any key).
struct MaskedLine {
  QString key;
  QStringList tokens;
};

MaskedLine Mask(QString line, const GeneratedNames& names, const CompareOptions& options) {
  if (line.endsWith(u'\r')) line.chop(1);
  MaskedLine out;
  qsizetype at = 0;
  QRegularExpressionMatchIterator it = BracketedName().globalMatch(line);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const QString token = m.captured();
    if (!names.Contains(Unbracket(token))) continue;
    out.key += line.mid(at, m.capturedStart() - at) + QStringLiteral("[\x01]");
    out.tokens << token;
    at = m.capturedEnd();
  }
  out.key += line.mid(at);
  if (!options.caseSensitive) out.key = out.key.toUpper();
  if (options.ignoreWhitespace) out.key = out.key.simplified();
  return out;
}

// The line with its generated names replaced, in order, by the given tokens.
QString Replace(const QString& line, const GeneratedNames& names, const QStringList& tokens) {
  QString out;
  qsizetype at = 0;
  qsizetype next = 0;
  QRegularExpressionMatchIterator it = BracketedName().globalMatch(line);
  while (it.hasNext() && next < tokens.size()) {
    const QRegularExpressionMatch m = it.next();
    if (!names.Contains(Unbracket(m.captured()))) continue;
    out += line.mid(at, m.capturedStart() - at) + tokens.at(next++);
    at = m.capturedEnd();
  }
  return out + line.mid(at);
}

}  // namespace

bool HasGeneratedNameForm(const QString& pstrName) {
  static const QRegularExpression form(QStringLiteral(R"(^(PK|UQ|DF|CK|FK)__.+__([0-9A-Fa-f]{8}|[0-9A-Fa-f]{16})$)"),
                                       QRegularExpression::DotMatchesEverythingOption);
  return form.match(pstrName).hasMatch();
}

QStringList GeneratedNameCandidates(const QString& pstrText) {
  QStringList names;
  QSet<QString> seen;
  QRegularExpressionMatchIterator it = BracketedName().globalMatch(pstrText);
  while (it.hasNext()) {
    const QString name = Unbracket(it.next().captured());
    if (HasGeneratedNameForm(name) && !seen.contains(name)) {
      seen.insert(name);
      names << name;
    }
  }
  return names;
}

QStringList ConstraintNameCandidates(const QString& pstrText) {
  static const QRegularExpression named(QStringLiteral(R"(\bCONSTRAINT\s+(\[(?:[^\]]|\]\])*\]))"),
                                        QRegularExpression::CaseInsensitiveOption);
  QStringList names = GeneratedNameCandidates(pstrText);
  QSet<QString> seen(names.begin(), names.end());
  QRegularExpressionMatchIterator it = named.globalMatch(pstrText);
  while (it.hasNext()) {
    const QString name = Unbracket(it.next().captured(1));
    if (!seen.contains(name)) {
      seen.insert(name);
      names << name;
    }
  }
  return names;
}

GeneratedNames GeneratedNames::ByForm() {
  GeneratedNames g;
  g.m_byForm = true;
  return g;
}

GeneratedNames GeneratedNames::Listed(const QSet<QString>& pNames) {
  GeneratedNames g;
  g.m_names = pNames;
  return g;
}

bool GeneratedNames::Contains(const QString& pstrName) const {
  return m_byForm ? HasGeneratedNameForm(pstrName) : m_names.contains(pstrName);
}

QString GeneratedNamesKey(const QString& pstrText, const GeneratedNames& pNames, const CompareOptions& options) {
  QStringList lines = pstrText.split(u'\n');
  for (QString& line : lines) line = Mask(line, pNames, options).key;
  return lines.join(u'\n');
}

QString AlignGeneratedNames(const QString& pstrSource, const QString& pstrTarget, const GeneratedNames& pSource,
                            const GeneratedNames& pTarget, const CompareOptions& options) {
  const QStringList source = pstrSource.split(u'\n');
  QStringList target = pstrTarget.split(u'\n');
  QHash<QString, QList<qsizetype>> byKey;
  QList<MaskedLine> masked;
  masked.reserve(source.size());
  for (qsizetype i = 0; i < source.size(); ++i) {
    masked << Mask(source.at(i), pSource, options);
    if (!masked.last().tokens.isEmpty()) byKey[masked.last().key].append(i);
  }
  if (byKey.isEmpty()) return pstrTarget;

  bool changed = false;
  for (qsizetype j = 0; j < target.size(); ++j) {
    const MaskedLine line = Mask(target.at(j), pTarget, options);
    if (line.tokens.isEmpty()) continue;
    auto found = byKey.find(line.key);
    if (found == byKey.end() || found->isEmpty()) continue;
    // The line at the same position first: repeated lines pair in order.
    qsizetype k = found->indexOf(j);
    if (k < 0) k = 0;
    const qsizetype i = found->takeAt(k);
    target[j] = Replace(target.at(j), pTarget, masked.at(i).tokens);
    changed = true;
  }
  return changed ? target.join(u'\n') : pstrTarget;
}

void AlignGeneratedConstraintNames(qint32 penmObjectType, const QString& pstrSource, QString& pstrTarget,
                                   const GeneratedNamesLookup& pfnLookup, const CompareOptions& options) {
  if (penmObjectType != 50 && penmObjectType != 60 && penmObjectType != 80) return;
  if (!pfnLookup || pstrSource == pstrTarget) return;
  const QStringList candidates[2] = {ConstraintNameCandidates(pstrSource), ConstraintNameCandidates(pstrTarget)};
  if (candidates[0].isEmpty() || candidates[1].isEmpty()) return;
  const GeneratedNames source = pfnLookup(0, candidates[0]);
  const GeneratedNames target = pfnLookup(1, candidates[1]);
  pstrTarget = AlignGeneratedNames(pstrSource, pstrTarget, source, target, options);
}

GeneratedNames GeneratedNamesOfServer(const ServerRecord& p_Serv, const QString& pstrDbName,
                                      const QStringList& pCandidates, const AdoConnectionPtr& pcnConnection) {
  const qint32 version = p_Serv.NumVersion != 0 ? p_Serv.NumVersion : GetIdFromExtendedName(p_Serv.Version);
  if (version < 9) return GeneratedNames::ByForm();
  ServerRecord server = p_Serv;
  server.NumVersion = version;
  QSet<QString> names;
  if (!GetSystemNamedConstraints(server, pstrDbName, pCandidates, names, pcnConnection)) return GeneratedNames();
  return GeneratedNames::Listed(names);
}
