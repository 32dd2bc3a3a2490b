// Permission rows and texts; owners, the owner combo and its layout.
#include "ListsTestSupport.h"

#include "sqlserver/modPermissions.h"

namespace {

PermissionRecord Permission(const QString& type, qint32 minorId, const QString& typeDesc = "USER_TABLE") {
  PermissionRecord p;
  p.ObjectType = type;
  p.MinorId = minorId;
  p.TypeDesc = typeDesc;
  return p;
}

TEST(ListsPermissions, ObjectTypeWords) {
  EXPECT_EQ(GetObjectShortName(Permission("IF", 0, "SQL_INLINE_TABLE_VALUED_FUNCTION")), "FUNCTION");
  EXPECT_EQ(GetObjectShortName(Permission("U ", 0)), "TABLE") << "padded type code";
  EXPECT_EQ(GetObjectShortName(Permission("U", 3)), "TABLE COLUMN");
  EXPECT_EQ(GetObjectShortName(Permission("V ", 0, "VIEW")), "VIEW");
  EXPECT_EQ(GetObjectShortName(Permission("P ", 0, "SQL_STORED_PROCEDURE")), "SQL_STORED_PROCEDURE");
  EXPECT_EQ(GetObjectShortName(Permission("FN", 0, "SQL_SCALAR_FUNCTION")), "SQL_SCALAR_FUNCTION");
}

TEST(ListsPermissions, RowsAndTexts) {
  PermissionRecord p = Permission("P ", 0, "SQL_STORED_PROCEDURE");
  p.PermissionId = 1;
  p.ObjectName = "GetOrders";
  p.PermissionName = "EXECUTE";
  p.StateDesc = "GRANT";
  QList<TwoStr> rows;
  ConvertPermissionsArrayToTwoStrArray({p}, rows, 1);
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].Str1, "EXECUTE SQL_STORED_PROCEDURE GetOrders");
  EXPECT_EQ(rows[0].Str2, "GRANT");
  EXPECT_EQ(rows[0].Lng1, 1);

  gt_PermissionsSource = {p};
  EXPECT_EQ(GetPermissionText(0, 1), "EXECUTE\r\nSQL_STORED_PROCEDURE GetOrders\r\nGRANT") << "no schema, no dot";
  EXPECT_EQ(GetPermissionText(0, 0), "");
  gt_PermissionsSource.clear();
}

TEST_F(ListsTest, WrongSideIsRefused) {
  EXPECT_EQ(GetPermissionText(2, 1), "");
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "GetPermissionText - wrong parameter passed.");
  EXPECT_EQ(boxes[0].style, vbOKOnly | vbExclamation);
}

TEST_F(ListsTest, NoPermissionRows) {
  QList<PermissionRecord> records{PermissionRecord{}};
  qint32 count = 7;
  EXPECT_TRUE(ConvertRecordsetToPermissionsArray(nullptr, records, count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(records.isEmpty());
}

// ---- owners ---------------------------------------------------------------------

TEST_F(ListsTest, OwnerOfEveryKindOfFunction) {
  ServerRecord s = Server("8.00.2039");
  EXPECT_EQ(GetOwner(s, "Shop", "OrderTotal", 20), "dbo") << "scalar";
  EXPECT_EQ(GetOwner(s, "Shop", "CustomerOrders", 20), "dbo") << "inline";
  EXPECT_EQ(GetOwner(s, "Shop", "RegionCodes", 20), "sales") << "table-valued";
  EXPECT_EQ(GetOwner(s, "Shop", "Regions", 50), "sales");
  EXPECT_EQ(GetOwner(s, "Shop", "Regions", 30), "") << "no view of that name";
  EXPECT_EQ(GetOwner(s, "Shop", "O'Hara", 50), "dbo");
  EXPECT_EQ(GetOwner(s, "Shop", "PK_Orders", 80), "");
  EXPECT_TRUE(errors.isEmpty());
}

// Filtering a list by owner asks once for the whole list.
TEST_F(ListsTest, OwnersOfAWholeListInOneQuery) {
  ServerRecord s = Server("8.00.2039");
  QHash<qint32, QString> owners;
  ASSERT_TRUE(GetOwnersById(s, "Shop", 20, owners));
  EXPECT_EQ(owners.size(), 4);
  QStringList values = owners.values();
  values.sort();
  EXPECT_EQ(values, (QStringList{"dbo", "dbo", "sales", "sales"}));
  EXPECT_EQ(srv->connectionsOpened(), 1);
  EXPECT_EQ(srv->statementsRun(), 1);
  ASSERT_TRUE(GetOwnersById(s, "Shop", 90, owners));
  EXPECT_TRUE(owners.isEmpty());
  EXPECT_EQ(srv->statementsRun(), 1) << "no query for a type without owners";
}

TEST_F(ListsTest, OwnerListsAndCombo) {
  ServerRecord s = Server("8.00.2039");
  QString owners;
  EXPECT_EQ(GetAllOwners(s, "Shop", owners), 3);
  QStringList pieces = owners.split(',');
  EXPECT_EQ(pieces.takeLast(), "") << "each owner followed by a comma";
  pieces.sort();
  EXPECT_EQ(pieces, (QStringList{"dbo", "hr", "sales"}));
  QStringList sorted;
  EXPECT_EQ(GetAllOwnersIntoArray(s, "Shop", sorted), 3);
  EXPECT_EQ(sorted, (QStringList{"dbo", "hr", "sales"}));

  FakeChoiceList combo;
  LoadOwnersCombo(combo, "dbo,sales,", 2);
  EXPECT_EQ(combo.texts, (QStringList{"All Owners", "dbo", "sales"}));
  EXPECT_EQ(combo.current, 0);
  LoadOwnersCombo(combo, "", 0);
  EXPECT_EQ(combo.texts, QStringList{"All Owners"});

  LoadOwners(s, "Shop", combo);
  EXPECT_EQ(combo.texts.size(), 4);
  gblnShowOwners = false;
  const int fills = combo.fills;
  LoadOwners(s, "Shop", combo);
  EXPECT_EQ(combo.fills, fills) << "owners hidden: the combo is left alone";
  gblnShowOwners = true;
  srv->injectFailure("sysusers", StandinError::timeout());
  LoadOwners(s, "Shop", combo);
  EXPECT_EQ(combo.texts, QStringList{"All Owners"}) << "a failed query leaves All Owners alone";
}

// From SQL Server 2005 its system and internal tables belong to sys
// ("sys.sysobjects", "sys.internal_tables"): the owner list offers it, as
// the query reads every object's owner.
TEST_F(ListsTest, OwnersFrom2005IncludeSys) {
  ServerRecord s = Server("10.50.1600.1");
  QStringList sorted;
  const qint32 count = GetAllOwnersIntoArray(s, "Shop", sorted);
  EXPECT_EQ(count, sorted.size());
  EXPECT_TRUE(sorted.contains("sys")) << sorted.join(u',').toStdString();
  EXPECT_TRUE(sorted.contains("dbo")) << sorted.join(u',').toStdString();
}

TEST(ListsOwners, LayoutOfTheOwnerControls) {
  const OwnershipLayout shown = GetOwnershipLayout(true);
  EXPECT_TRUE(shown.ownersVisible);
  EXPECT_EQ(shown.cmdDbInfoTop, 1770);
  EXPECT_EQ(shown.lblDbInfoTop, 1890);
  EXPECT_EQ(shown.cmbServerNewWidth, 2775);
  const OwnershipLayout hidden = GetOwnershipLayout(false);
  EXPECT_FALSE(hidden.ownersVisible);
  EXPECT_EQ(hidden.cmdDbInfoTop, 1590);
  EXPECT_EQ(hidden.lblDbInfoTop, 1710);
  EXPECT_EQ(hidden.cmbServerNewWidth, 2295);
}

TEST(ListsOwners, XTypesOfTheTypeCodes) {
  EXPECT_EQ(GetOwnerXTypes(20), (QStringList{"FN", "IF", "TF"}));
  EXPECT_EQ(GetOwnerXTypes(40), QStringList{"TR"});
  EXPECT_TRUE(GetOwnerXTypes(80).isEmpty());
}

}  // namespace
