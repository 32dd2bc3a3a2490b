#include "datacompare/DiffGrid.h"

#include "datacompare/modDataCompareGlobals.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

void DiffGridModel::LoadData(const DiffGridHeader& header) {
  m_header = header;
  m_rows.clear();
  m_stats[0] = m_stats[1] = m_stats[2] = 0;
  ++m_revision;
}

void DiffGridModel::AppendRows(QList<DiffGridRow> rows) {
  m_rows.append(std::move(rows));
  ++m_revision;
}

qint64 DiffGridModel::RowNumberAt(qint32 row) const {
  return row >= 1 && row <= m_rows.size() ? m_rows.at(row - 1).lngRowNumber : 0;
}

void DiffGridModel::RemoveLastRow() {
  if (!m_rows.isEmpty()) m_rows.removeLast();
  ++m_revision;
}

void DiffGridModel::SetStats(qint64 count1, qint64 count2, qint64 diffCount) {
  m_stats[0] = count1;
  m_stats[1] = count2;
  m_stats[2] = diffCount;
}

qint32 DiffGridModel::Cols() const { return qint32(m_header.arrColumns.size()) + 1; }

QString DiffGridModel::TextMatrix(qint32 row, qint32 col) const {
  if (row == 0) return col == 0 ? QStringLiteral("Row") : m_header.arrColumns.value(col - 1);
  if (row < 1 || row > m_rows.size()) return QString();
  const DiffGridRow& r = m_rows.at(row - 1);
  return col == 0 ? QString::number(r.lngRowNumber) : r.texts.value(col - 1);
}

qint32 DiffGridModel::CellBackColor(qint32 row, qint32 col) const {
  if (row < 1 || row > m_rows.size() || col > m_rows.at(row - 1).texts.size()) return 0xFFFFFF;
  return m_rows.at(row - 1).lngBackColor;
}

qint32 DiffGridModel::CellForeColor(qint32 row, qint32 col) const {
  if (row < 1 || row > m_rows.size() || col < 1) return 0;
  const QBitArray& red = m_rows.at(row - 1).redCells;
  return col - 1 < red.size() && red.testBit(col - 1) ? kDiffCellForeColor : 0;
}

bool DiffGridModel::CellIsNull(qint32 row, qint32 col) const {
  if (row < 1 || row > m_rows.size() || col < 1) return false;
  const DiffGridRow& r = m_rows.at(row - 1);
  // A value the target row lacks is an empty cell, not a NULL.
  if (col - 1 >= r.values.size() || r.texts.value(col - 1).isEmpty()) return false;
  const QVariant& v = r.values.at(col - 1);
  return !v.isValid() || v.isNull();
}

QString DiffGridModel::RowKind(qint32 row) const {
  if (row == 0) return QStringLiteral("Line");
  if (row < 1 || row > m_rows.size()) return QString();
  switch (m_rows.at(row - 1).lngBackColor) {
    case DiffRowColor::SourceOfPair: return QStringLiteral("Source");
    case DiffRowColor::TargetOfPair: return QStringLiteral("Target");
    case DiffRowColor::SourceOnly: return QStringLiteral("Only in Source");
    case DiffRowColor::TargetOnly: return QStringLiteral("Only in Target");
    default: return QString();
  }
}

qint32 DiffGridModel::Shown(qint32 backColor) const {
  qint32 n = 0;
  for (const DiffGridRow& r : m_rows) n += r.lngBackColor == backColor;
  return n;
}

qint32 DiffGridModel::DifferencesShown() const {
  return Shown(DiffRowColor::SourceOfPair) + Shown(DiffRowColor::SourceOnly) + Shown(DiffRowColor::TargetOnly);
}

QString DiffGridModel::PartialNote() const {
  const qint32 shown = DifferencesShown();
  if (shown >= m_stats[2]) return QString();
  return FormatCount(shown) + QStringLiteral(" of ") + FormatCount(m_stats[2]) +
         QStringLiteral(" differences are in this file, as many as the differences grid shows.");
}

QString DataValueText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return kNullText;
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex().toUpper());
    case QMetaType::QDateTime: {
      const QDateTime t = value.toDateTime();
      return t.toString(t.time().msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                        : QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: {
      const QTime t = value.toTime();
      return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    case QMetaType::Double: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: return value.toString();
  }
}

DiffGridRow MakeDiffGridRow(qint64 rowNumber, const QList<QVariant>& values, qint32 backColor) {
  DiffGridRow r;
  r.lngRowNumber = rowNumber;
  r.values = values;
  r.texts.reserve(values.size());
  for (const QVariant& v : values) r.texts << DataValueText(v);
  r.lngBackColor = backColor;
  r.redCells = QBitArray(values.size());
  return r;
}

QString FormatCount(qint64 count) {
  QString digits = QString::number(count < 0 ? -count : count);
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, u',');
  return count < 0 ? u'-' + digits : digits;
}
