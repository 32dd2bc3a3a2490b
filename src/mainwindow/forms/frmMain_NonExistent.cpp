// The pane command that lists references to objects the database lacks.
#include "mainwindow/forms/frmMain.h"

#include "core/ScreenPointer.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/modObjectTypes.h"
#include "sqlserver/modObjects.h"
#include "tools/modNonExistObjects.h"

#include <exception>

void frmMain::SearchRefToNonExistentObjects(qint32 index) {
  const qint32 side = index >= 0 ? index : (mlngTempActivePanel >= 0 ? mlngTempActivePanel : 0);
  try {
    const qint32 type = GetObjectTypeFromComboBox();
    if ((type == otProcedure || type == otFunction || type == otView) && (side == 0 || side == 1)) {
      const QString typeName = GetObjectTypeName(type, true);
      const QString text = GetSchemaFromBox(side);
      if (text.isEmpty()) {
        MsgBox(QStringLiteral("Cannot continue - there is no structure displayed for selected ") + typeName +
                   QStringLiteral("."),
               vbInformation, QStringLiteral("Cannot Continue"));
      } else {
        QString server;
        QString database;
        QString object;
        qint32 id = 0;
        GetNamesOfSelServerDbAndObject(side, server, database, object, id);
        SetScreenPointer(vbHourglass);
        QList<TwoStr> objects;
        qint32 objectsCount = 0;
        QStringList names;
        qint32 namesCount = 0;
        bool listed = GetListOfAllObjects(gt_Serv[side], database, objects, objectsCount, side);
        bool found = false;
        // Checked against a partial list every name of the missing types would be reported.
        if (listed)
          found = FindRefToNonExistentObjects(type, text, server, database, object, id, objects, objectsCount,
                                              namesCount, names);
        SetScreenPointer(vbDefault);
        if (!listed) {
          MsgBox(QStringLiteral("Couldn't retrieve list of all objects."), vbExclamation);
        } else if (!found) {
          MsgBox(typeName + QStringLiteral("\r\n\r\n") + object +
                     QStringLiteral("\r\n\r\ndoesn't contain any references to non-existent objects."),
                 vbInformation);
        } else {
          QString prompt = typeName + QStringLiteral(" '") + object +
                           QStringLiteral("' contains following references to non-existent objects:\r\n");
          for (const QString& name : names) prompt += QStringLiteral("\r\n") + name;
          MsgBox(prompt, vbOKOnly);
        }
      }
    }
  } catch (const std::exception& e) {
    SetScreenPointer(vbDefault);
    LogError(0, QString::fromLocal8Bit(e.what()), QStringLiteral("frmMain"),
             QStringLiteral("SearchRefToNonExistentObjects"), QStringLiteral("Index = ") + QString::number(index));
  }
  mlngTempActivePanel = -1;
}
