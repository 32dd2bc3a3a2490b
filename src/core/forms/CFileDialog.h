#pragma once
// The open / save file dialog. Set the properties, call Show once, read FileName.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

class QWidget;

// Flags with the classic meanings; the ones without a counterpart are kept and ignored.
inline constexpr qint32 OFN_READONLY = 0x1;
inline constexpr qint32 OFN_OVERWRITEPROMPT = 0x2;
inline constexpr qint32 OFN_HIDEREADONLY = 0x4;
inline constexpr qint32 OFN_NOCHANGEDIR = 0x8;
inline constexpr qint32 OFN_PATHMUSTEXIST = 0x800;
inline constexpr qint32 OFN_FILEMUSTEXIST = 0x1000;

class CFileDialog;

// Answers Show in place of the dialog (tests, runs without a screen); nullptr
// restores the dialog. Returns the previous one.
using FileDialogHook = std::function<bool(CFileDialog& dialog, bool openDialog)>;
FileDialogHook SetFileDialogHook(FileDialogHook hook);

class CFileDialog {
 public:
  QString DefaultExt() const { return m_defaultExt; }
  void SetDefaultExt(const QString& v) { m_defaultExt = v; }
  QString DialogTitle() const { return m_dialogTitle; }
  void SetDialogTitle(const QString& v) { m_dialogTitle = v; }
  QString FileName() const { return m_fileName; }
  void SetFileName(const QString& v) { m_fileName = v; }
  QString FileTitle() const { return m_fileTitle; }
  void SetFileTitle(const QString& v) { m_fileTitle = v; }
  // Pairs of a description and a pattern, all separated by "|"; several
  // patterns of one pair are separated by ";".
  QString Filter() const { return m_filter; }
  void SetFilter(const QString& v) { m_filter = v; }
  qint16 FilterIndex() const { return m_filterIndex; }  // 1-based
  void SetFilterIndex(qint16 v) { m_filterIndex = v; }
  qint32 Flags() const { return m_flags; }
  void SetFlags(qint32 v) { m_flags = v; }
  QWidget* hWndParent() const { return m_parent; }
  void SethWndParent(QWidget* v) { m_parent = v; }
  QString InitialDir() const { return m_initialDir; }
  void SetInitialDir(const QString& v) { m_initialDir = v; }
  qint16 MaxFileSize() const { return m_maxFileSize; }  // kept, not used
  void SetMaxFileSize(qint16 v) { m_maxFileSize = v; }

  // true: an open dialog, false: a save dialog. True when the user chose a
  // file; FileName (full path) and FileTitle (name only) are then set.
  // Cancelled: false, both unchanged.
  bool Show(bool openDialog);

  // Filter as the dialog's name filters, e.g. "Text (*.txt)|*.txt" gives
  // "Text (*.txt)".
  static QStringList NameFilters(const QString& filter);

 private:
  QString m_defaultExt, m_dialogTitle, m_fileName, m_fileTitle, m_filter, m_initialDir;
  qint16 m_filterIndex = 0;
  qint32 m_flags = 0;
  QWidget* m_parent = nullptr;
  qint16 m_maxFileSize = 0;
};
