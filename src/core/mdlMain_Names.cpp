#include "core/mdlMain_Names.h"

#include "core/modStrings.h"

QString GetObjectDisplayName(const QString& pstrServerName, const QString& pstrDbName, const QString& pstrObjectName,
                             bool pblnLongForm) {
  if (pblnLongForm)
    return pstrObjectName + QStringLiteral(" (Database: ") + pstrDbName + QStringLiteral(", Server: ") +
           pstrServerName + u')';
  QString name = pstrServerName + u'.' + pstrDbName;
  if (!pstrObjectName.isEmpty()) name += u'.' + pstrObjectName;
  return name;
}

QString WrapStringIntoBrackets(const QString& pstrName) {
  QString name = pstrName;
  return u'[' + name.replace(u']', QStringLiteral("]]")) + u']';
}

QString WrapStringIntoQuotes(const QString& pstrList) {
  QString list = trimBlanks(pstrList);
  if (list.isEmpty() || list.startsWith(u'\'')) return list;
  list = ReplaceChars(list, QStringLiteral(","), QStringLiteral("','"));
  if (!list.startsWith(u'\'')) list.prepend(u'\'');
  if (!list.endsWith(u'\'')) list.append(u'\'');
  return list;
}

QString DoubleSingleQuotes(const QString& pstrText) {
  if (trimBlanks(pstrText).isEmpty()) return QString();
  QString text = pstrText;
  return text.replace(u'\'', QStringLiteral("''"));
}

QString GetOptionsSummary(bool pblnCursorServerSide, bool pblnIgnoreSysObjects, bool pblnIgnoreColSeq) {
  const QString gap = QStringLiteral("   ");
  return QStringLiteral("OPTIONS  ") +
         (pblnCursorServerSide ? QStringLiteral("Cursor location: Server-side")
                               : QStringLiteral("Cursor location: Client-side")) +
         gap + (pblnIgnoreSysObjects ? QStringLiteral("Ignore System Objects: ON") : QStringLiteral("Ignore System Objects: OFF")) +
         gap + (pblnIgnoreColSeq ? QStringLiteral("Ignore Columns Order: ON") : QStringLiteral("Ignore Columns Order: OFF"));
}
