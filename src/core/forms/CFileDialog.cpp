#include "core/forms/CFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

QStringList CFileDialog::NameFilters(const QString& filter) {
  QStringList result;
  if (filter.isEmpty()) return result;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    QString description = parts.at(i).trimmed();
    QString patterns = i + 1 < parts.size() ? parts.at(i + 1).trimmed() : QString();
    if (patterns.isEmpty()) patterns = description;  // "*.*" alone: the pattern is its own description
    if (description.isEmpty() && patterns.isEmpty()) continue;
    QStringList globs;
    for (const QString& p : patterns.split(u';', Qt::SkipEmptyParts)) {
      const QString glob = p.trimmed();
      globs << (glob == QLatin1String("*.*") ? QStringLiteral("*") : glob);
    }
    // The dialog shows the patterns in brackets itself.
    static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)$"));
    description.remove(trailing);
    if (description.isEmpty()) description = patterns;
    result << description + QStringLiteral(" (") + globs.join(u' ') + u')';
  }
  return result;
}

namespace {
FileDialogHook g_fileDialogHook;
}

FileDialogHook SetFileDialogHook(FileDialogHook hook) {
  std::swap(g_fileDialogHook, hook);
  return hook;
}

bool CFileDialog::Show(bool openDialog) {
  if (g_fileDialogHook) return g_fileDialogHook(*this, openDialog);
  QFileDialog dialog(m_parent, m_dialogTitle);
  dialog.setAcceptMode(openDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  if (openDialog) {
    dialog.setFileMode((m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!(m_flags & OFN_OVERWRITEPROMPT)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  }
  QString ext = m_defaultExt;
  if (ext.startsWith(u'.')) ext.remove(0, 1);
  if (!ext.isEmpty()) dialog.setDefaultSuffix(ext);

  const QStringList filters = NameFilters(m_filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const qsizetype index = std::clamp<qsizetype>(m_filterIndex, 1, filters.size());
    dialog.selectNameFilter(filters.at(index - 1));
  }
  if (!m_initialDir.isEmpty()) dialog.setDirectory(QDir::fromNativeSeparators(m_initialDir));
  if (!m_fileName.isEmpty()) dialog.selectFile(QDir::fromNativeSeparators(m_fileName));

  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  m_fileName = QDir::toNativeSeparators(chosen.first());
  m_fileTitle = QFileInfo(chosen.first()).fileName();
  return true;
}
