#pragma once
#include <QList>
#include <QString>
#include <QtGlobal>

// One line of a text under comparison. Line arrays are numbered from 1: a
// QList whose element 0 is an unused placeholder; an empty list is the array
// without bounds (a text without lines).
struct CompLine {
  QString Text;     // the line without its line break
  qint32 Flag = 0;  // LineDiffFlag: 0 unset, 10 same, 20 changed, 30 only in target, 40 only in source
};
