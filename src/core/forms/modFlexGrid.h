#pragma once
#include <QtGlobal>

// "Only first 5,000 records can be displayed." (the user's thousands separator).
void ShowRecordLimitMessage(qint32 plngMaxRecords);
