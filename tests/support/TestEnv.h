#pragma once
#include <QString>

// The temporary HOME of this test process (created before any Qt object).
QString TestHome();
// Removes every file below the temporary HOME, so a test starts from a fresh user.
void ResetTestHome();
