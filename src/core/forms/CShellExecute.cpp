#include "core/forms/CShellExecute.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

namespace {

bool DesktopOpen(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DetachedStart(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   qint64* pid) {
  return QProcess::startDetached(program, arguments, workingFolder, pid);
}

ShellUrlOpener g_opener = DesktopOpen;
ShellProgramStarter g_starter = DetachedStart;

// A scheme of two letters or more: "C:" is a drive, not a scheme.
bool HasScheme(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme().size() > 1;
}

QString Resolve(const QString& path, const QString& folder) {
  if (path.isEmpty() || QFileInfo(path).isAbsolute() || folder.isEmpty()) return path;
  return QDir(folder).filePath(path);
}

bool ProcessAlive(qint64 pid) {
  if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');  // the state follows the command name
  return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

}  // namespace

ShellUrlOpener SetShellUrlOpener(ShellUrlOpener opener) {
  ShellUrlOpener prev = g_opener;
  g_opener = opener ? std::move(opener) : ShellUrlOpener(DesktopOpen);
  return prev;
}

ShellProgramStarter SetShellProgramStarter(ShellProgramStarter starter) {
  ShellProgramStarter prev = g_starter;
  g_starter = starter ? std::move(starter) : ShellProgramStarter(DetachedStart);
  return prev;
}

QString ShellOpenFailureText(qint32 code, const QString& file) {
  QString why;
  const QString suffix = QFileInfo(file).suffix();
  switch (code) {
    case SE_ERR_FNF: why = QStringLiteral("it was not found"); break;
    case SE_ERR_NOASSOC:
      why = suffix.isEmpty() ? QStringLiteral("no program is set up to open it")
                             : QStringLiteral("no program is set up to open .") + suffix + QStringLiteral(" files");
      break;
    default: why = QStringLiteral("the program set up to open it could not be started"); break;
  }
  return QStringLiteral("The file could not be opened: ") + why + QStringLiteral(".\r\n\r\nThe file is '") +
         QDir::toNativeSeparators(file) + QStringLiteral("'.");
}

bool CShellExecute::StillExecuting() const { return ProcessAlive(m_pid); }

qint32 CShellExecute::OpenLocal(const QString& path, bool folderOnly) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists() || (folderOnly && !info.isDir())) return SE_ERR_FNF;
  return g_opener(QUrl::fromLocalFile(info.absoluteFilePath())) ? -1 : SE_ERR_NOASSOC;
}

qint32 CShellExecute::Explore(QWidget*, const QString& folder, qint32) {
  m_pid = 0;
  return OpenLocal(folder, true);
}

qint32 CShellExecute::LaunchDocument(QWidget*, const QString& file, const QString& folder, qint32) {
  m_pid = 0;
  return OpenLocal(Resolve(file, folder), false);
}

qint32 CShellExecute::LaunchEmail(QWidget*, const QString& address, qint32) {
  m_pid = 0;
  return g_opener(QUrl(QStringLiteral("mailto:") + address)) ? -1 : SE_ERR_NOASSOC;
}

qint32 CShellExecute::LaunchFolder(QWidget*, const QString& folder, qint32) {
  m_pid = 0;
  return OpenLocal(folder, true);
}

qint32 CShellExecute::LaunchProgram(QWidget*, const QString& file, const QString& parameters,
                                    const QString& folder, qint32) {
  m_pid = 0;
  QString program = file;
  if (!file.contains(u'/')) {
    program = QStandardPaths::findExecutable(file);
    if (program.isEmpty() && QFileInfo::exists(Resolve(file, folder))) program = Resolve(file, folder);
  } else {
    program = Resolve(file, folder);
  }
  const QFileInfo info(program);
  if (program.isEmpty() || !info.exists()) return SE_ERR_FNF;
  if (!info.isExecutable() || info.isDir()) return OpenLocal(program, false);  // a document: its handler
  qint64 pid = 0;
  if (!g_starter(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder, &pid)) {
    return SE_ERR_ACCESSDENIED;
  }
  m_pid = pid;
  return -1;
}

qint32 CShellExecute::LaunchURL(QWidget*, const QString& address, qint32) {
  m_pid = 0;
  if (HasScheme(address)) return g_opener(QUrl(address)) ? -1 : SE_ERR_NOASSOC;
  return OpenLocal(address, false);
}

qint32 CShellExecute::PrintDocument(QWidget*, const QString& file) {
  m_pid = 0;
  const QFileInfo info(file);
  if (file.isEmpty() || !info.isFile()) return SE_ERR_FNF;
  const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
  if (lp.isEmpty()) return SE_ERR_NOASSOC;
  qint64 pid = 0;
  return g_starter(lp, {info.absoluteFilePath()}, info.absolutePath(), &pid) ? -1 : SE_ERR_NOASSOC;
}
