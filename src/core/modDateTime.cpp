#include "core/modDateTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

void WaitSeconds(qint16 pintSeconds) {
  const qint64 end = QDateTime::currentSecsSinceEpoch() + pintSeconds;
  do {
    QCoreApplication::processEvents();
    if (QDateTime::currentSecsSinceEpoch() >= end) break;
    QThread::msleep(10);
  } while (true);
}
