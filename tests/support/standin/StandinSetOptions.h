#pragma once
// SET options: which values the stand-in follows.
#include "StandinLexer.h"

// SET option [, ...] {ON | OFF} and SET option value, other than those the
// session handles itself (IDENTITY_INSERT, DATEFORMAT, DATEFIRST, LANGUAGE,
// LOCK_TIMEOUT, TRANSACTION ISOLATION LEVEL). The stand-in answers as a
// session a driver opens does (ANSI_NULLS, ANSI_PADDING, ANSI_WARNINGS,
// CONCAT_NULL_YIELDS_NULL, QUOTED_IDENTIFIER ON; IMPLICIT_TRANSACTIONS,
// NUMERIC_ROUNDABORT ... OFF; ROWCOUNT 0): another value, which would change
// answers it does not follow, and an option it does not know are refused
// (50000). Options that change no answer (NOCOUNT, ARITHABORT, XACT_ABORT,
// STATISTICS IO and TIME ...) pass.
void CheckSetOption(const Tokens& s, int begin, int end);
