#pragma once
// Opens documents, folders, web and mail addresses with the desktop's
// handlers and starts programs. Every launch returns -1 on success, otherwise
// a code below 33 as the classic shell call does.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>
#include <functional>

class QWidget;

// Show commands (accepted for the callers' sake; the desktop decides here).
inline constexpr qint32 SW_HIDE = 0;
inline constexpr qint32 SW_SHOWNORMAL = 1;
inline constexpr qint32 SW_SHOWDEFAULT = 10;

inline constexpr qint32 SE_ERR_FNF = 2;            // file or folder not found
inline constexpr qint32 SE_ERR_ACCESSDENIED = 5;   // the program could not be started
inline constexpr qint32 SE_ERR_NOASSOC = 31;       // no handler for the document or address

// What a failed launch of a file means to the user, with where the file is:
// "The file could not be opened: <why>." and the path.
QString ShellOpenFailureText(qint32 code, const QString& file);

class CShellExecute {
 public:
  // True while the program of the last LaunchProgram of this object runs.
  // Documents go to the desktop's handler, which gives no process to watch.
  bool StillExecuting() const;

  qint32 Explore(QWidget* owner, const QString& folder, qint32 show);
  qint32 LaunchDocument(QWidget* owner, const QString& file, const QString& folder, qint32 show);
  qint32 LaunchEmail(QWidget* owner, const QString& address, qint32 show);
  qint32 LaunchFolder(QWidget* owner, const QString& folder, qint32 show);
  // `parameters` is one text split as a shell would (double quotes group).
  qint32 LaunchProgram(QWidget* owner, const QString& file, const QString& parameters,
                       const QString& folder, qint32 show);
  qint32 LaunchURL(QWidget* owner, const QString& address, qint32 show = SW_SHOWDEFAULT);
  // Hands the file to the print spooler ("lp").
  qint32 PrintDocument(QWidget* owner, const QString& file);

 private:
  qint32 OpenLocal(const QString& path, bool folderOnly);
  qint64 m_pid = 0;
};

// What actually opens an address and starts a program; tests install their
// own so nothing is launched. nullptr restores the desktop's ones. Each
// returns the previous one.
using ShellUrlOpener = std::function<bool(const QUrl& url)>;
using ShellProgramStarter = std::function<bool(const QString& program, const QStringList& arguments,
                                               const QString& workingFolder, qint64* pid)>;
ShellUrlOpener SetShellUrlOpener(ShellUrlOpener opener);
ShellProgramStarter SetShellProgramStarter(ShellProgramStarter starter);
