#pragma once
// Looks up the partner of a table line among the target lines in constant
// time, with the same answers as walking the target lines in order.
#include "core/CompLine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

class TableLineIndex {
 public:
  // Target lines 1..count (clamped to the array).
  TableLineIndex(const QList<CompLine>& target, qint32 count);

  // The first target line, blank ones skipped, with the same first word as the
  // line (letter case and surrounding blanks disregarded); for CONSTRAINT and
  // INDEX lines the second word must agree as well. -1 when none.
  qint32 findMatching(const QString& line) const;

  // The partner for the line marking: the first non-blank target line with the
  // same first word; a CONSTRAINT or INDEX line takes only the first target
  // line equal to it with letter case disregarded. -1 when none.
  qint32 findPartner(const QString& line) const;

 private:
  static bool isKeyed(const QString& word);

  QHash<QString, qint32> m_firstByWord;      // upper first word -> first line
  QHash<QString, qint32> m_firstByTwoWords;  // upper first + second word -> first line
  QHash<QString, qint32> m_firstByText;      // upper text -> first line of the whole array
  qint32 m_count = 0;
};
