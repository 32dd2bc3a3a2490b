#pragma once
#include <QtGlobal>

// Waits the given seconds, measured on a whole-second clock (so between n - 1
// and n seconds), letting pending events run all the while.
void WaitSeconds(qint16 pintSeconds);
