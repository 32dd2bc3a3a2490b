#include "core/COSInfo.h"

#include "platform/paths/SpecialFolders.h"

#include <QDir>
#include <QLocale>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include <pwd.h>
#include <unistd.h>

namespace {

qint32 KernelVersionPart(int n) {
  // e.g. "6.1.0-18-amd64": the numbers before the first non-digit suffix
  const QString version = QSysInfo::kernelVersion();
  qsizetype end = 0;
  while (end < version.size() && (version.at(end).isDigit() || version.at(end) == u'.')) ++end;
  const QStringList parts = version.left(end).split(u'.', Qt::SkipEmptyParts);
  return n < parts.size() ? parts.at(n).toInt() : 0;
}

QString Hex(uint value) { return QString::number(value, 16).toUpper(); }

}  // namespace

QString COSInfo::ComputerName() const { return QSysInfo::machineHostName(); }

QString COSInfo::GUID() const {
  const QUuid id = QUuid::createUuid();
  QString text = QStringLiteral("{") + Hex(id.data1) + u'-' + Hex(id.data2) + u'-' + Hex(id.data3) + u'-';
  for (const uchar b : id.data4) text += Hex(b);
  return text + u'}';
}

QString COSInfo::Language() const { return QLocale::languageToString(QLocale::system().language()); }

QString COSInfo::OSAdditional() const { return QSysInfo::prettyProductName(); }

qint32 COSInfo::OSBuild() const { return KernelVersionPart(2) & 0x7FFF; }
qint32 COSInfo::OSMajorVersion() const { return KernelVersionPart(0); }
qint32 COSInfo::OSMinorVersion() const { return KernelVersionPart(1); }

QString COSInfo::TempFile(const QString& prefix) const {
  return TempPath() + prefix.left(3) + QStringLiteral("1.TMP");
}

QString COSInfo::TempPath() const {
  QString path = QDir::toNativeSeparators(QDir::tempPath());
  if (!path.endsWith(PathSeparator())) path += PathSeparator();
  return path;
}

QString COSInfo::UserName() const {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

QString GetTempFolder() { return COSInfo().TempPath(); }
