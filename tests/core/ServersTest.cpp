#include "CoreFixture.h"

namespace {

struct Stored {
  const char* name;
  qint32 sqlAuth;
  const char* login;
  const char* pwd;
  const char* db;
  const char* version;
};

void StoreServers(std::initializer_list<Stored> list) {
  qint32 n = 0;
  for (const Stored& s : list) {
    const QString key = RegKeyServer(++n);
    SetRegString(HKEY_CURRENT_USER, key, "Name", s.name);
    SetRegDWord(HKEY_CURRENT_USER, key, "SQLAuth", s.sqlAuth);
    SetRegString(HKEY_CURRENT_USER, key, "LoginName", s.login);
    SetRegString(HKEY_CURRENT_USER, key, "Pwd", s.pwd);
    SetRegString(HKEY_CURRENT_USER, key, "MRUDb", s.db);
    SetRegString(HKEY_CURRENT_USER, key, "Version", s.version);
  }
  SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", n);
}

struct ServersTest : CoreFixture {
  void TearDown() override {
    SetPasswordUnprotector(nullptr);
    CoreFixture::TearDown();
  }
};

}  // namespace

TEST_F(ServersTest, ReadServersDataFillsTheListInRegistryOrder) {
  StoreServers({{"Alpha", 1, "sa", "p w&d", "Sales", "10.50.1600.1"}, {"beta\\SQL2019", 0, "", "", "", ""}});
  ReadServersData();
  ASSERT_EQ(gServers.size(), 2);
  EXPECT_TRUE(gblnServersLoaded);
  const ServerRecord& a = gServers[0];
  EXPECT_EQ(a.strName, "Alpha");
  EXPECT_TRUE(a.SQLAuth);
  EXPECT_EQ(a.LoginName, "sa");
  EXPECT_EQ(a.Password, "p w&d");  // no protection prefix: used as stored
  EXPECT_EQ(a.MRUDb, "Sales");
  EXPECT_EQ(a.Version, "10.50.1600.1");
  EXPECT_EQ(a.RegIndex, 1);
  EXPECT_EQ(a.NumVersion, 0);
  EXPECT_EQ(gServers[1].strName, "beta\\SQL2019");
  EXPECT_FALSE(gServers[1].SQLAuth);
  EXPECT_EQ(gServers[1].RegIndex, 2);
  EXPECT_EQ(GetServersCount(), 2);
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ServersTest, NoServersGiveAnEmptyList) {
  struct Case { const char* what; std::function<void()> store; };
  const Case cases[] = {
      {"nothing stored", [] {}},
      {"count 0", [] { SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", 0); }},
      {"negative count", [] { SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", -3); }},
      {"count as text", [] { SetRegString(HKEY_CURRENT_USER, RegKeyServers(), "Count", "2"); }},
  };
  for (const Case& c : cases) {
    c.store();
    gServers.resize(3);
    gblnServersLoaded = true;
    EXPECT_EQ(GetServersCount(), 0) << c.what;
    EXPECT_TRUE(gServers.isEmpty()) << c.what;
    EXPECT_FALSE(gblnServersLoaded) << c.what;
  }
}

TEST_F(ServersTest, MissingValuesReadAsEmptyAndWindowsAuthentication) {
  SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", 1);
  ReadServersData();
  ASSERT_EQ(gServers.size(), 1);
  EXPECT_TRUE(gServers[0].strName.isEmpty());
  EXPECT_FALSE(gServers[0].SQLAuth);
  EXPECT_EQ(gServers[0].RegIndex, 1);
  EXPECT_TRUE(gblnServersLoaded);
}

TEST_F(ServersTest, ReadServerDataFindsTheExactNameOnly) {
  StoreServers({{"Alpha", 1, "sa", "secret", "Sales", "9.00"}, {"Beta", 1, "bob", "x", "HR", "15.0"}});
  ServerRecord r;
  r.strName = "Beta";
  r.NumVersion = 8;
  r.AddSchema = true;
  ReadServerData(r);
  EXPECT_EQ(r.LoginName, "bob");
  EXPECT_EQ(r.MRUDb, "HR");
  EXPECT_EQ(r.RegIndex, 2);
  EXPECT_EQ(r.Version, "15.0");
  EXPECT_EQ(r.NumVersion, 8);  // kept
  EXPECT_TRUE(r.AddSchema);
  EXPECT_TRUE(boxes.isEmpty());

  r.strName = "alpha";
  ReadServerData(r);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, "Server 'alpha' not found.");
  EXPECT_EQ(boxes[0].icon(), vbExclamation);
  EXPECT_EQ(boxes[0].buttons(), vbOKOnly);
  EXPECT_EQ(boxes[0].title, "Quorvex");
  EXPECT_EQ(r.strName, "alpha");
  EXPECT_FALSE(r.SQLAuth);
  EXPECT_TRUE(r.LoginName.isEmpty());
  EXPECT_TRUE(r.Password.isEmpty());
  EXPECT_TRUE(r.MRUDb.isEmpty());
  EXPECT_TRUE(r.Version.isEmpty());
  EXPECT_EQ(r.RegIndex, 0);
  EXPECT_EQ(r.NumVersion, 8);
}

TEST_F(ServersTest, ProtectedPasswordsGoThroughTheInstalledUnprotector) {
  StoreServers({{"Alpha", 1, "sa", "DPAPI1:0A0B", "", ""}, {"Beta", 1, "bob", "DPAPI1:FFFF", "", ""}});
  SetPasswordUnprotector([](const QString& stored) -> PasswordUnprotectResult {
    if (stored == "DPAPI1:0A0B") return {true, "clear", 0, {}};
    return {false, {}, -2146893813, "Key not valid for use in specified state."};
  });
  ReadServersData();
  ASSERT_EQ(gServers.size(), 2);
  EXPECT_EQ(gServers[0].Password, "clear");
  EXPECT_TRUE(gServers[1].Password.isEmpty());
  EXPECT_EQ(gServers[1].LoginName, "bob");  // the rest of the entry is read on
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors[0].plngErrNum, -2146893813);
  EXPECT_EQ(errors[0].pstrModuleName, "mdlMain");
  EXPECT_EQ(errors[0].pstrProcName, "ReadServersData");
  EXPECT_EQ(errors[0].pstrExtraDesc, "llngServCount = 2");
  EXPECT_EQ(errors[0].pstrErl, "70");
  // The store keeps the protected value.
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, RegKeyServer(2), "Pwd", ""), "DPAPI1:FFFF");

  ServerRecord r;
  r.strName = "Beta";
  ReadServerData(r);
  ASSERT_EQ(errors.size(), 2);
  EXPECT_EQ(errors[1].pstrProcName, "ReadServerData");
  EXPECT_EQ(r.RegIndex, 2);
}

TEST_F(ServersTest, WithoutUnprotectorAProtectedPasswordStaysEmpty) {
  StoreServers({{"Alpha", 1, "sa", "DPAPI1:0A0B", "", ""}});
  ReadServersData();
  ASSERT_EQ(gServers.size(), 1);
  EXPECT_TRUE(gServers[0].Password.isEmpty());
  EXPECT_EQ(errors.size(), 1);
}

TEST_F(ServersTest, ClearCurrentServersEmptiesBothRecords) {
  gt_Serv[0].strName = "A";
  gt_Serv[0].NumVersion = 9;
  gt_Serv[1].SQLAuth = true;
  gt_Serv[1].SchemaCheckPerformed = true;
  ClearCurrentServers();
  for (const ServerRecord& r : gt_Serv) {
    EXPECT_TRUE(r.strName.isEmpty());
    EXPECT_FALSE(r.SQLAuth);
    EXPECT_EQ(r.NumVersion, 0);
    EXPECT_FALSE(r.SchemaCheckPerformed);
  }
}
