#include "compare/modCompareAll.h"

#include <QCoreApplication>

QString BuildObjectCountSentence(const QString& pstrSideWord, const QString& pstrTypeName, qint32 plngCount) {
  const QString where = QStringLiteral(" in ") + pstrSideWord + QStringLiteral(" database.");
  if (plngCount == 0) return QStringLiteral("There are no ") + pstrTypeName + where;
  if (plngCount == 1) return QStringLiteral("There is 1 ") + pstrTypeName.chopped(pstrTypeName.isEmpty() ? 0 : 1) + where;
  return QStringLiteral("There are ") + QString::number(plngCount) + QLatin1Char(' ') + pstrTypeName + where;
}

QString BuildObjectCountSentences(const QString& pstrTypeName, qint32 plngSourceCount, qint32 plngTargetCount) {
  return BuildObjectCountSentence(QStringLiteral("Source"), pstrTypeName, plngSourceCount) +
         QStringLiteral("\r\n") + BuildObjectCountSentence(QStringLiteral("Target"), pstrTypeName, plngTargetCount);
}

bool ProceedWithThisObject(const QString& pstrObjectName, bool pblnSelective, const QStringList& parrSourceSel,
                           const QStringList& parrTargetSel) {
  if (pstrObjectName.isEmpty()) return false;
  if (!pblnSelective) return true;
  if (parrSourceSel.isEmpty() || parrTargetSel.isEmpty()) return false;
  return parrSourceSel.contains(pstrObjectName, Qt::CaseSensitive) ||
         parrTargetSel.contains(pstrObjectName, Qt::CaseSensitive);
}

QString ElapsedTimeText(const QDateTime& pdtStart, const QDateTime& pdtNow) {
  qint64 secs = pdtStart.secsTo(pdtNow);
  if (secs < 0) secs = 0;
  secs %= 24 * 3600;
  return QStringLiteral("%1:%2:%3")
      .arg(secs / 3600, 2, 10, QLatin1Char('0'))
      .arg((secs / 60) % 60, 2, 10, QLatin1Char('0'))
      .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

void UpdateElapsedTimeLabel(const std::function<void(const QString&)>& pfnSetTimeCaption, const QDateTime& pdtStart,
                            bool pblnJsonOutputMode) {
  if (pblnJsonOutputMode) return;
  if (pfnSetTimeCaption) pfnSetTimeCaption(ElapsedTimeText(pdtStart, QDateTime::currentDateTime()));
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
