#pragma once
// The types the rewrite gives operands of an expression, as SQL Server's data
// type precedence names them, and the words and operators that part them.
#include <QSet>
#include <QString>

#include "StandinDecimal.h"
#include "StandinLexer.h"

namespace operand_types {

enum class Kind { Unknown, String, Number, Other };

// A kind with SQL Server's type name where it is known (int, varchar, numeric, ...).
struct Type {
  Kind kind = Kind::Unknown;
  QString name;
  QString decl;  // as declared, with its length or precision: varchar(2), decimal(5,2)
  // Of a kind only in part: a CASE some of whose results are of no known
  // type. What depends on its type (a conversion, + as addition or
  // concatenation, a comparison with a typed side) is refused.
  bool partial = false;
  Type(Kind k = Kind::Unknown, QString n = {}) : kind(k), name(std::move(n)) {}
  bool operator==(Kind k) const { return kind == k; }
  bool operator!=(Kind k) const { return kind != k; }
};

bool convertible(const Type& number);
bool integer(const Type& number);
// bit ranks above the character types: text met by one is read as a bit ('true', '1').
bool bitType(const Type& type);
QString textName(const Type& text);
bool anyDate(const Type& type);
bool dateTime(const Type& type);
// The number of highest precedence: float, real, numeric, money, smallmoney, then the integers.
Type higher(const Type& a, const Type& b);
// The integer type of higher precedence: an operation on two integers is of it.
QString higherInteger(const Type& a, const Type& b);
// Both sides exact, at least one a decimal of known precision: the operation is a decimal's.
bool exactPair(const Type& a, const Type& b, ExactType* ea, ExactType* eb);
// money or smallmoney with money, smallmoney or an integer: the operation is
// the type of higher precedence of the two money types (*type).
bool moneyPair(const Type& a, const Type& b, QString* type);
bool moneyType(const Type& type);
const QSet<QString>& delimiterWords();
bool keyword(const Token& k);
Type typeName(QString name);
Type typeKind(const QString& written);
// A number constant: int when it fits, numeric with digits past 2^31 or a
// point, float with an exponent, money with $.
Type literalType(const QString& text);
Type functionKind(const QString& name);
// The functions whose page gives nvarchar whatever their arguments: the
// names of objects and principals, QUOTENAME, DATENAME.
bool unicodeFunction(const QString& name);
// ABS, CEILING, FLOOR, SIGN, ROUND or POWER (`function`, lower case, or its
// sql-prefixed marked name) of an argument of type `x`: the return type the
// function's page documents; a number of no name where it does not settle it.
bool mathFunction(const QString& function);
Type mathResultType(const QString& function, const Type& x);
bool firstArgumentTyped(const QString& name);
bool multiplicative(const Token& k);
bool additive(const Token& k);
// & | ^, of the level of + and - ("Operator Precedence").
bool bitwiseOp(const Token& k);
bool delimiter(const Token& k);

}  // namespace operand_types
