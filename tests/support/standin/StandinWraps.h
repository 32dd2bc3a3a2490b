#pragma once
// Operands of a statement sent through the stand-in's SQLite functions,
// written into its tokens once every one is known: function(operand, 'arg', ...).
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

#include "StandinLexer.h"

// The operand [first, last] as function(operand, 'arg', ...).
struct SiWrap {
  int first = 0;
  int last = 0;
  QString function;
  QStringList args;
  QString collation;  // COLLATE after the call: how it is compared
};

struct SiWraps {
  QVector<SiWrap> wraps;
  QSet<int> commas;                            // operators that become the comma between a function's two operands
  QVector<std::pair<int, QString>> extraArgs;  // a last argument added before the ) at that token
  QHash<int, Tokens> replaced;                 // a token written as these instead
  bool empty() const { return wraps.isEmpty() && commas.isEmpty() && extraArgs.isEmpty() && replaced.isEmpty(); }
  // Writes them into `tokens`: where several share a token the outermost
  // opens first and closes last (of two on the same operand, the one found
  // first is outside).
  void apply(Tokens& tokens) const;
};
