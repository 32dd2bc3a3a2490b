// Printing of the report grid: a plain table of the shown rows, laid out to
// the page width, with the title and page number above every page.
#include "platform/widgets/ReportControl.h"

#include "platform/widgets/WinUnits.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

int ReportControl::paintPages(QPagedPaintDevice& device) const {
  QPainter painter;
  if (!painter.begin(&device)) return 0;
  QFont font = this->font();
  painter.setFont(font);
  const QFontMetrics fm(font, &device);
  const QRect area(0, 0, device.width(), device.height());
  const int rowHeight = fm.height() + fm.height() / 3;
  const int pad = fm.averageCharWidth() / 2;

  QList<int> cols;
  qint64 total = 0;
  for (int c = 0; c < m_model->columns.size(); ++c) {
    if (!m_model->columns[c].visible) continue;
    cols.append(c);
    total += qMax(1, m_model->columns[c].width);
  }
  QList<int> lefts, widths;
  int x = area.left();
  for (int c : cols) {
    const int w = int(qint64(area.width()) * qMax(1, m_model->columns[c].width) / qMax<qint64>(1, total));
    lefts.append(x);
    widths.append(w);
    x += w;
  }

  const int rows = m_model->rowCount();
  const int top = area.top() + rowHeight * 2;
  const int perPage = qMax(1, (area.bottom() - top) / rowHeight - 1);
  int page = 0;
  for (int first = 0; page == 0 || first < rows; first += perPage) {
    if (page > 0) device.newPage();
    ++page;
    const QRect titleLine(area.left(), area.top(), area.width(), rowHeight);
    painter.setPen(Qt::black);
    painter.drawText(titleLine, Qt::AlignLeft | Qt::AlignVCenter, m_printTitle);
    painter.drawText(titleLine, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Page %1").arg(page));

    auto cellRect = [&](int i, int y) { return QRect(lefts[i], y, widths[i], rowHeight); };
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    for (int i = 0; i < cols.size(); ++i) {
      const QRect r = cellRect(i, top);
      painter.fillRect(r, QColor(0xCC, 0xCC, 0xCC));
      painter.drawRect(r);
      painter.drawText(r.adjusted(pad, 0, -pad, 0), ReportAlignment(m_model->columns[cols[i]].alignment),
                       fm.elidedText(m_model->columns[cols[i]].caption, Qt::ElideRight, widths[i] - 2 * pad));
    }
    painter.setFont(font);
    for (int row = first; row < qMin(rows, first + perPage); ++row) {
      const int y = top + rowHeight * (row - first + 1);
      for (int i = 0; i < cols.size(); ++i) {
        const QRect r = cellRect(i, y);
        const QModelIndex index = m_model->index(row, cols[i]);
        const QVariant back = m_model->data(index, Qt::BackgroundRole);
        if (back.isValid()) painter.fillRect(r, back.value<QColor>());
        painter.drawRect(r);
        painter.drawText(r.adjusted(pad, 0, -pad, 0), ReportAlignment(m_model->columns[cols[i]].alignment),
                         fm.elidedText(m_model->data(index, Qt::DisplayRole).toString(), Qt::ElideRight,
                                       widths[i] - 2 * pad));
      }
    }
  }
  painter.end();
  return page;
}

bool ReportControl::printDocument() {
  QPrinter printer(QPrinter::HighResolution);
  if (m_pageLayout.isValid()) printer.setPageLayout(m_pageLayout);
  printer.setDocName(m_printTitle);
  QPrintDialog dlg(&printer, window());
  if (dlg.exec() != QDialog::Accepted) return false;
  return paintPages(printer) > 0;
}

void ReportControl::printPreview() {
  QPrinter printer(QPrinter::HighResolution);
  if (m_pageLayout.isValid()) printer.setPageLayout(m_pageLayout);
  QPrintPreviewDialog dlg(&printer, window());
  dlg.setWindowTitle(m_printTitle);
  connect(&dlg, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { paintPages(*p); });
  dlg.exec();
}

void ReportControl::pageSetup() {
  QPrinter printer(QPrinter::HighResolution);
  if (m_pageLayout.isValid()) printer.setPageLayout(m_pageLayout);
  QPageSetupDialog dlg(&printer, window());
  if (dlg.exec() == QDialog::Accepted) m_pageLayout = printer.pageLayout();
}

bool ReportControl::printToPdf(const QString& path) {
  QPrinter printer(QPrinter::HighResolution);
  if (m_pageLayout.isValid()) printer.setPageLayout(m_pageLayout);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  printer.setDocName(m_printTitle);
  return paintPages(printer) > 0;
}
