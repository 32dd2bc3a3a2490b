#pragma once
// Constraint names the server made up. A key, default, check or foreign key
// left unnamed gets a different name in each database (PK__Nums__3BD0198E
// against PK__Nums__5E6F7A21), so two such names on corresponding lines of two
// definitions count as the same name. Only the identity decision and the line
// marking see it so: the texts shown and the scripts keep the real names.
#include "compare/modCompareGlobals.h"
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The form the server gives such a name: PK, UQ, DF, CK or FK, "__", the
// table (and column) with "__" after each, and 8 or 16 hexadecimal digits.
bool HasGeneratedNameForm(const QString& pstrName);

// The bracketed names of that form in a text, each once, in text order.
QStringList GeneratedNameCandidates(const QString& pstrText);

// Those, and every name written after CONSTRAINT: from 2005 on the catalog's
// is_system_named decides, whatever the spelling of the name.
QStringList ConstraintNameCandidates(const QString& pstrText);

// Which names of one side the server generated.
class GeneratedNames {
 public:
  GeneratedNames() = default;  // none
  // Before 2005 the catalog does not say: every name of the form.
  static GeneratedNames ByForm();
  // The names the catalog marks as named by the server.
  static GeneratedNames Listed(const QSet<QString>& pNames);
  bool Contains(const QString& pstrName) const;

 private:
  bool m_byForm = false;
  QSet<QString> m_names;
};

// The text with each generated name set aside, letter case and white space as
// the options say: two definitions that differ only in such names share it.
QString GeneratedNamesKey(const QString& pstrText, const GeneratedNames& pNames, const CompareOptions& options);

// The target text in which each line that equals a source line once the
// generated names of both are set aside takes that source line's names (the
// line at the same position first, else the first free one); every other line
// stays as it is. Line breaks are kept. Letter case and white space count as
// the options say.
QString AlignGeneratedNames(const QString& pstrSource, const QString& pstrTarget, const GeneratedNames& pSource,
                            const GeneratedNames& pTarget, const CompareOptions& options);

// Asked for a side (0 source, 1 target) and the candidates in its text.
using GeneratedNamesLookup = std::function<GeneratedNames(int side, const QStringList& candidates)>;

// For tables, relationships and constraints (types 50, 60, 80) whose texts
// differ while both hold constraint names (ConstraintNameCandidates): asks the lookup for both sides
// and aligns the target (AlignGeneratedNames). Other types and texts are left
// alone, and the lookup is not asked.
void AlignGeneratedConstraintNames(qint32 penmObjectType, const QString& pstrSource, QString& pstrTarget,
                                   const GeneratedNamesLookup& pfnLookup, const CompareOptions& options);

// A side's names: from 2005 on the catalog's list (only of the candidates,
// or of the whole database when none are given; one query, on pcnConnection
// when given), before that the form; none when the catalog could not be read.
GeneratedNames GeneratedNamesOfServer(const ServerRecord& p_Serv, const QString& pstrDbName,
                                      const QStringList& pCandidates, const AdoConnectionPtr& pcnConnection = nullptr);
