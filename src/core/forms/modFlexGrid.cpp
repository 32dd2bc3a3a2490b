#include "core/forms/modFlexGrid.h"

#include "platform/msgbox/MsgBox.h"

#include <QLocale>

void ShowRecordLimitMessage(qint32 plngMaxRecords) {
  MsgBox(QStringLiteral("Only first ") + QLocale().toString(plngMaxRecords) +
             QStringLiteral(" records can be displayed."),
         vbOKOnly | vbInformation, QString::fromLatin1(kProgramTitle));
}
