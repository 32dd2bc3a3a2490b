#include "tools/TipsFile.h"

#include <QFile>
#include <QFileInfo>

QString ExpandTipParagraphs(QString pstrLine) {
  return pstrLine.replace(QStringLiteral("     "), QStringLiteral("\r\n\r\n"));
}

bool ReadTipsFile(const QString& pstrPath, QStringList& parrTips) {
  if (pstrPath.isEmpty() || !QFileInfo(pstrPath).isFile()) return false;
  QFile file(pstrPath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QStringList tips;
  qint32 lineNo = 0;
  while (!file.atEnd()) {
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    if (++lineNo <= 6) continue;
    // Written by hand in the system's code page.
    tips << ExpandTipParagraphs(QString::fromLocal8Bit(line));
  }
  parrTips = tips;
  return true;
}
