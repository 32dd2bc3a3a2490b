#include "platform/widgets/SyntaxEditPane.h"

#include "platform/widgets/WinUnits.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciprinter.h>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>

namespace {

// Scintilla's container indicators start at 8; markers 25..31 belong to folding.
constexpr int kFirstIndicator = 8;
constexpr int kMaxSlots = 24;

// Puts the title and the page number above the text of every page.
class TitledPrinter : public QsciPrinter {
 public:
  explicit TitledPrinter(const QString& title) : QsciPrinter(QPrinter::HighResolution), m_title(title) {}

  void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override {
    QFont font(QStringLiteral("Sans Serif"), 10);
    const QFontMetrics fm(font, painter.device());
    if (drawing) {
      painter.save();
      painter.setFont(font);
      painter.setPen(Qt::black);
      const QRect line(area.left(), area.top(), area.width(), fm.height());
      painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, m_title);
      painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1").arg(pagenr));
      painter.restore();
    }
    area.setTop(area.top() + fm.height() * 2);
  }

 private:
  QString m_title;
};

QFont PaneFont() {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPointSize(10);
  return f;
}

}  // namespace

SyntaxEditPane::SyntaxEditPane(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setFont(PaneFont());
  setMarginWidth(0, 0);
  setMarginWidth(1, 0);
  setMarginWidth(2, 0);
  setReadOnly(true);
  setContextMenuPolicy(Qt::PreventContextMenu);
  viewport()->setContextMenuPolicy(Qt::PreventContextMenu);
}

qint32 SyntaxEditPane::lineCount() const { return length() == 0 ? 0 : lines(); }

QString SyntaxEditPane::lineText(qint32 line) const {
  if (line < 1 || line > lineCount()) return QString();
  QString t = text(line - 1);
  while (t.endsWith(QLatin1Char('\n')) || t.endsWith(QLatin1Char('\r'))) t.chop(1);
  return t;
}

int SyntaxEditPane::colourSlot(qint32 winColor) {
  int slot = m_slotColours.indexOf(winColor);
  if (slot >= 0) return slot;
  // More colours than slots: the last slot changes colour for all its lines.
  if (m_slotColours.size() < kMaxSlots) {
    slot = m_slotColours.size();
    m_slotColours.append(winColor);
  } else {
    slot = kMaxSlots - 1;
    m_slotColours[slot] = winColor;
  }
  QColor c = WinColorToQColor(winColor);
  c.setAlpha(255);
  markerDefine(QsciScintilla::Background, slot);
  setMarkerBackgroundColor(c, slot);
  const int ind = kFirstIndicator + slot;
  indicatorDefine(QsciScintilla::FullBoxIndicator, ind);
  setIndicatorForegroundColor(c, ind);
  setIndicatorOutlineColor(c, ind);
  setIndicatorDrawUnder(true, ind);
  return slot;
}

void SyntaxEditPane::setLineBackColor(qint32 line, qint32 winColor) {
  if (line < 1 || line > lineCount()) return;
  const int l = line - 1;
  const long start = SendScintilla(SCI_POSITIONFROMLINE, l);
  const long end = l + 1 < lines() ? SendScintilla(SCI_POSITIONFROMLINE, l + 1)
                                   : SendScintilla(SCI_GETLINEENDPOSITION, l);
  markerDelete(l, -1);
  for (int s = 0; s < m_slotColours.size(); ++s) {
    SendScintilla(SCI_SETINDICATORCURRENT, kFirstIndicator + s);
    SendScintilla(SCI_INDICATORCLEARRANGE, start, end - start);
  }
  if (winColor == kWinWhite) return;
  const int slot = colourSlot(winColor);
  markerAdd(l, slot);
  if (end > start) {
    SendScintilla(SCI_SETINDICATORCURRENT, kFirstIndicator + slot);
    SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
  }
}

qint32 SyntaxEditPane::lineBackColor(qint32 line) const {
  if (line < 1 || line > lineCount()) return kWinWhite;
  const unsigned mask = markersAtLine(line - 1);
  for (int s = 0; s < m_slotColours.size(); ++s)
    if (mask & (1u << s)) return m_slotColours[s];
  return kWinWhite;
}

qint32 SyntaxEditPane::topRow() const { return firstVisibleLine() + 1; }

void SyntaxEditPane::setTopRow(qint32 row) { setFirstVisibleLine(qMax(0, row - 1)); }

bool PrinterInstalled() { return !QPrinterInfo::availablePrinterNames().isEmpty(); }

bool SyntaxEditPane::printDocument(bool showDialog) {
  TitledPrinter printer(m_printTitle);
  if (showDialog) {
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return false;
  } else if (QPrinterInfo::defaultPrinter().isNull()) {
    return false;
  }
  return printer.printRange(this) != 0;
}

void SyntaxEditPane::printPreview() {
  TitledPrinter printer(m_printTitle);
  QPrintPreviewDialog dlg(&printer, this);
  dlg.setWindowTitle(m_printTitle);
  // The dialog paints into the printer it was given, our titled one.
  connect(&dlg, &QPrintPreviewDialog::paintRequested, this,
          [this, &printer](QPrinter*) { printer.printRange(this); });
  dlg.exec();
}

bool SyntaxEditPane::printToPdf(const QString& path) {
  TitledPrinter printer(m_printTitle);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setDocName(m_printTitle);
  return printer.printRange(this) != 0;
}

void SyntaxEditPane::setNoteText(const QString& note) {
  if (lexer()) {
    m_heldLexer = lexer();
    setLexer(nullptr);
    setFont(PaneFont());
  }
  QsciScintilla::setText(note);
}

void SyntaxEditPane::setText(const QString& text) {
  if (m_heldLexer) {
    setLexer(m_heldLexer);
    m_heldLexer = nullptr;
  }
  QsciScintilla::setText(text);
}

void SyntaxEditPane::applyConfiguration() {
  if (m_heldLexer) {
    setLexer(m_heldLexer);
    m_heldLexer = nullptr;
  }
  if (m_fileExtension.compare(QLatin1String(".sql"), Qt::CaseInsensitive) == 0) {
    if (!qobject_cast<QsciLexerSQL*>(lexer())) {
      auto* sql = new QsciLexerSQL(this);
      sql->setDefaultFont(PaneFont());
      sql->setFont(PaneFont());
      sql->setDefaultPaper(Qt::white);
      sql->setPaper(Qt::white);
      setLexer(sql);
    }
  } else if (lexer()) {
    QsciLexer* old = lexer();
    setLexer(nullptr);
    delete old;
    setFont(PaneFont());
  }
}
