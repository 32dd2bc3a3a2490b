#pragma once
// The definition pane: a read-only SQL editor standing in for the SyntaxEdit
// control (objectName sedText, edtSyntaxEdit, wndSyntaxEdit in the windows).
//
// What the windows use beyond QsciScintilla's own text(), setText(),
// selectAll(), hasSelectedText(), selectedText() and setReadOnly():
//   lineCount / lineText          lines numbered from 1
//   setLineBackColor / lineBackColor   Windows colours, white = unmarked
//   topRow / setTopRow            first visible line, from 1
//   setPrintTitle, printDocument, printPreview, printToPdf
//   setConfigFile, setFileExtension, applyConfiguration
// Mouse events arrive on viewport(), keys on the pane itself; the pane shows no
// context menu of its own so the windows can open theirs on a right-button release.
#include <Qsci/qsciscintilla.h>
#include <QHash>
#include <QVector>

// A printer the desktop offers (none is ordinary on a desktop without one).
bool PrinterInstalled();

class SyntaxEditPane : public QsciScintilla {
  Q_OBJECT
 public:
  explicit SyntaxEditPane(QWidget* parent = nullptr);

  // 0 for an empty text; a text ending in a line break has an empty last line.
  qint32 lineCount() const;
  // The text of line n without its line break; empty outside 1..lineCount.
  QString lineText(qint32 line) const;

  // Lines keep their colour on screen (marker) and on paper (box indicator:
  // QScintilla prints no marker backgrounds). White removes both.
  void setLineBackColor(qint32 line, qint32 winColor);
  qint32 lineBackColor(qint32 line) const;

  qint32 topRow() const;
  void setTopRow(qint32 row);

  void setPrintTitle(const QString& title) { m_printTitle = title; }
  QString printTitle() const { return m_printTitle; }
  // Prints to the default printer, asking first when showDialog is set.
  // False when there is no printer or the user cancels.
  bool printDocument(bool showDialog);
  // Opens the print preview window (modal).
  void printPreview();
  bool printToPdf(const QString& path);

  // The editor settings file is only remembered: colours and keywords come from
  // the built-in SQL lexer, chosen by the document extension.
  void setConfigFile(const QString& path) { m_configFile = path; }
  QString configFile() const { return m_configFile; }
  void setFileExtension(const QString& ext) { m_fileExtension = ext; }
  QString fileExtension() const { return m_fileExtension; }
  void applyConfiguration();

  // A note that is no SQL ("<<Nothing to show>>"): shown uncoloured; the next
  // setText colours again.
  void setNoteText(const QString& note);
  void setText(const QString& text) override;

 private:
  QsciLexer* m_heldLexer = nullptr;
  int colourSlot(qint32 winColor);

  QString m_printTitle;
  QString m_configFile;
  QString m_fileExtension;
  QVector<qint32> m_slotColours;  // slot i: marker i and indicator kFirstIndicator + i
};
