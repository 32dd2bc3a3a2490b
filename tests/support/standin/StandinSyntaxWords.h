#pragma once
// The words the stand-in's statement parse (StandinSyntaxCheck.h) tells apart:
// which reserved keywords SQL Server's grammar reads as its own, which may go
// on after a complete expression, which open an operand, which functions have
// an argument syntax of their own.
#include <initializer_list>

#include "StandinLexer.h"

namespace syntax_words {

bool oneOf(const Token& t, std::initializer_list<const char*> words);

// Reserved keywords SQL Server's parser reads as its grammar's own words
// wherever they stand, never as a name: met where the grammar cannot take
// them, the error is certain. The other reserved keywords of "Reserved
// Keywords (Transact-SQL)" are not all refused as names (PRECISION is a column
// of sys.columns read unquoted): where one stands as a name, what SQL Server
// answers is not known here.
bool grammarWord(const Token& t);

// Reserved keywords that may go on after a complete expression, item or table
// in a form the parse does not read: met where it expects something else, it
// cannot tell whether SQL Server's parser stops there.
bool mayGoOn(const Token& t);

// Words no reserved keyword that go on after a complete expression or item:
// AT TIME ZONE, WITHIN GROUP, IGNORE / RESPECT NULLS, WINDOW, OFFSET, OUTPUT ...
bool wordGoesOn(const Token& t);

// Reserved keywords an operand may begin with.
bool opensOperand(const Token& t);

// Reserved keywords no form goes on with after a select item and its alias,
// nor after a table and its alias: the parser stops at them.
bool neverAfterItem(const Token& t);
bool neverAfterTable(const Token& t);

// Functions whose arguments have a syntax of their own, not read by the parse.
bool ownArgumentSyntax(const Token& t);

}  // namespace syntax_words
