#pragma once
// Owners of a database's objects: lookups, the owner combo, the owner-filter
// marks and the layout of the main window's owner controls.
#include "core/ServerRecord.h"
#include "platform/ado/AdoConnection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class ChoiceList;

// Owner-filter marks per side; nothing turns them on (chosen owners go into
// the schema filter), ResetSchemaFilter clears them.
extern bool gblnOwnerFilterSource;
extern QString gstrOwnerFilterSource;
extern bool gblnOwnerFilterTarget;
extern QString gstrOwnerFilterTarget;

// The sysobjects xtype values of a type code: 10 P, 20 FN IF TF (scalar,
// inline and table-valued functions), 30 V, 40 TR, 50 U, 60 F; none for any
// other code.
QStringList GetOwnerXTypes(qint32 penmObjectType);

// The owner of the object of that name and type; "" when not found. Runs on
// pcn when given, else on a connection of its own.
QString GetOwner(const ServerRecord& p_Serv, const QString& pstrDbName, const QString& pstrObjectName,
                 qint32 penmObjectType, const AdoConnectionPtr& pcn = nullptr);

// The owners of every object of the type, by object id, in one query (a list
// filtered by owner asks once, not once per row). False when the query failed;
// a type without xtype gives an empty map.
bool GetOwnersById(const ServerRecord& p_Serv, const QString& pstrDbName, qint32 penmObjectType,
                   QHash<qint32, QString>& pOwners);

// The owners as "a,b," (each followed by ","), in the server's order; the result is their number.
qint32 GetAllOwners(const ServerRecord& p_Serv, const QString& pstrDbName, QString& pstrOwners);
// The owners ordered by name; the result is their number.
qint32 GetAllOwnersIntoArray(const ServerRecord& p_Serv, const QString& pstrDbName, QStringList& parrOwners);

// Fills the side's owner combo (nothing while closing or with owners hidden).
void LoadOwners(const ServerRecord& p_Serv, const QString& pstrDbName, ChoiceList& pobjCombo);
// "All Owners", then the owners of the comma list; row 0 selected.
void LoadOwnersCombo(ChoiceList& pobjCombo, const QString& pstrOwners, qint32 plngOwnersCount);

// Where the main window puts its owner controls (twips), for both sides.
struct OwnershipLayout {
  bool ownersVisible = false;  // cmbOwners and its label lblGen
  qint32 cmdDbInfoTop = 0;
  qint32 lblDbInfoTop = 0;
  qint32 cmbServerNewWidth = 0;
};
// The layout that SetOwnershipControls applies for the setting gblnShowOwners.
OwnershipLayout GetOwnershipLayout(bool pblnShowOwners);
