#pragma once
// A batch's statements with their blocks, as SQL Server's parser reads them
// before anything runs: IF / ELSE, BEGIN ... END, WHILE, BREAK, CONTINUE,
// RETURN, TRY ... CATCH, GOTO and labels.
#include <vector>

#include "StandinLexer.h"

struct BatchNode {
  enum class Kind { Statement, Block, If, While, Break, Continue, Return, Try, Label, Goto };
  Kind kind = Kind::Statement;
  int begin = 0;  // Statement: its tokens; If, While: the condition's; Label, Goto: the label's name
  int end = 0;
  std::vector<BatchNode> body;  // Block: its statements; If: then [, else]; While: what it repeats; Try: try, catch blocks
};

// The batch's statements; 156 for an END or ELSE out of place, 135 / 136 for
// BREAK / CONTINUE outside WHILE, 102 where a block is left open.
// `major`: the server's version (MERGE begins a statement from 10.0).
std::vector<BatchNode> ParseBatch(const Tokens& s, int major);
