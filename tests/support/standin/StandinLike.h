#pragma once
#include <sqlite3.h>

#include <QString>

#include "StandinCollation.h"

// SQL Server's LIKE: % any run of characters, _ one character, [abc] and
// [a-f] one character of a set or range, [^...] one character outside it,
// ESCAPE c making the character after c plain. Characters match, and ranges
// hold, under the collation of the comparison. Trailing blanks of the
// pattern count; those of the value count only when the comparison is
// Unicode (an nchar/nvarchar operand or an N'...' literal), as SQL Server
// matches Unicode and non-Unicode text.
struct SiLikeOptions {
  SiCollation collation;
  bool unicode = false;
  bool hasEscape = false;
  QString escape;  // as written; anything but one character fails with 506
};

// Whether value matches pattern; an escape character that ends the pattern,
// or a [ that is never closed, matches nothing. Throws StandinError 506 for
// an escape that is not one character. Characters the collation cannot
// decide between (see CompareText), and under a non-binary collation a
// control character that could decide the match (it may weigh nothing),
// leave *undecided the reason and match nothing, unless another way through
// % matches.
bool LikeMatch(const QString& value, const QString& pattern, const SiLikeOptions& options,
               QString* undecided = nullptr);

// The rewrite turns `x LIKE p [ESCAPE e]` into SQLite's `x LIKE p ESCAPE o`
// where o carries the options: "<SQLite collation>:<A|N>" and, when an
// ESCAPE was written, ":" and its character. SQLite calls like(p, x, o),
// which this file registers in place of its own; it refuses the statement
// where LikeMatch is undecided.
QString LikeOptionsPrefix(const char* sqliteCollation, bool unicode);
void RegisterStandinLike(sqlite3* db);
