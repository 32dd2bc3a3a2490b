#include <gtest/gtest.h>

#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "sqlserver/modOptions.h"
#include "sqlserver/modPasswordCrypto.h"
#include "support/TestEnv.h"

namespace {

struct Reg { const char* name; const char* mruDb; const char* version; };

class MRU : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    gServers.clear();
    gblnServersLoaded = false;
    gt_Serv[0] = ServerRecord();
    gt_Serv[1] = ServerRecord();
  }
  static void Register(std::initializer_list<Reg> servers) {
    qint32 n = 0;
    for (const Reg& s : servers) {
      ++n;
      const QString key = RegKeyServer(n);
      SetRegString(HKEY_CURRENT_USER, key, "Name", s.name);
      SetRegDWord(HKEY_CURRENT_USER, key, "SQLAuth", 1);
      SetRegString(HKEY_CURRENT_USER, key, "LoginName", QString("login_") + s.name);
      SetRegString(HKEY_CURRENT_USER, key, "Pwd", QString("pwd_") + s.name);
      SetRegString(HKEY_CURRENT_USER, key, "MRUDb", s.mruDb);
      SetRegString(HKEY_CURRENT_USER, key, "Version", s.version);
    }
    SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", n);
    ReadServersData();
  }
  static std::pair<QString, QString> Side(qint32 side) {
    QString server("x"), db("y");
    GetMRUServerAndDatabase(side, server, db);
    return {server, db};
  }
  using P = std::pair<QString, QString>;
};

TEST_F(MRU, KeysPerSide) {
  EXPECT_EQ(GetMRUKey(0), "\\MRU\\Source");
  EXPECT_EQ(GetMRUKey(1), "\\MRU\\Target");
  EXPECT_EQ(GetMRUKey(7), "\\MRU\\Source");
  EXPECT_EQ(GetMRUKey(-1), "\\MRU\\Source");
}

TEST_F(MRU, SaveReadAndClearPerSide) {
  EXPECT_EQ(Side(0), P("", ""));  // never written
  SaveMRUServerAndDatabase(0, "SrcServer", "SrcDb");
  SaveMRUServerAndDatabase(1, "TgtServer", "TgtDb");
  EXPECT_EQ(Side(0), P("SrcServer", "SrcDb"));
  EXPECT_EQ(Side(1), P("TgtServer", "TgtDb"));
  EXPECT_EQ(Side(5), P("SrcServer", "SrcDb"));  // any value but 1 is the source
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Target", "Db", "?"), "TgtDb");

  ClearMRU(1);
  EXPECT_EQ(Side(1), P("", ""));
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, "Software\\QVX51\\MRU\\Target", "Server", "?"), "");  // kept, empty
  EXPECT_EQ(Side(0), P("SrcServer", "SrcDb"));
}

TEST_F(MRU, RemoveServerClearsOnlySidesNamingIt) {
  struct Case { const char* src; const char* tgt; const char* removed; P srcAfter; P tgtAfter; };
  const Case cases[] = {
      {"alpha", "alpha", "ALPHA", {"", ""}, {"", ""}},
      {"alpha", "beta", "Alpha", {"", ""}, {"beta", "db1"}},
      {"alpha", "beta", "gamma", {"alpha", "db0"}, {"beta", "db1"}},
      {"", "beta", "", {"", "db0"}, {"beta", "db1"}},
  };
  for (const Case& c : cases) {
    SaveMRUServerAndDatabase(0, c.src, "db0");
    SaveMRUServerAndDatabase(1, c.tgt, "db1");
    RemoveServerFromMRU(c.removed);
    EXPECT_EQ(Side(0), c.srcAfter) << c.src << "/" << c.removed;
    EXPECT_EQ(Side(1), c.tgtAfter) << c.tgt << "/" << c.removed;
  }
}

TEST_F(MRU, ServerIndexIgnoresCaseAndBlanks) {
  Register({{"First", "", "9.0"}, {"Second\\Inst", "", "10.50"}});
  struct Case { const char* name; qint32 expected; };
  const Case cases[] = {{"second\\INST", 2}, {"  Second\\Inst  ", 2}, {"first", 1},
                        {"", -1}, {"   ", -1}, {"third", -1}};
  for (const Case& c : cases) EXPECT_EQ(GetServerIndex(c.name), c.expected) << c.name;
}

TEST_F(MRU, InitCurrentServersCases) {
  Register({{"One", "db_one", "9.00.1399"}, {"Two", "db_two", "10.50.1600"}});

  // Last choices of both sides are found again, with their databases.
  SaveMRUServerAndDatabase(0, "two", "chosen_src");
  SaveMRUServerAndDatabase(1, "ONE", "");
  SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), "PreserveDbSel", 1);
  InitCurrentServers();
  EXPECT_TRUE(gblnPreserveDbSel);
  EXPECT_EQ(gt_Serv[0].strName, "Two");
  EXPECT_EQ(gt_Serv[0].MRUDb, "chosen_src");
  EXPECT_EQ(gt_Serv[0].NumVersion, 10);
  EXPECT_EQ(gt_Serv[0].RegIndex, 2);
  EXPECT_EQ(gt_Serv[0].LoginName, "login_Two");
  EXPECT_EQ(gt_Serv[0].Password, "pwd_Two");
  EXPECT_TRUE(gt_Serv[0].SQLAuth);
  EXPECT_EQ(gt_Serv[1].strName, "One");
  EXPECT_EQ(gt_Serv[1].MRUDb, "db_one");
  EXPECT_EQ(gt_Serv[1].NumVersion, 9);

  // A remembered server that is gone: server 1 with its own database, nothing
  // of the other server's.
  SaveMRUServerAndDatabase(1, "Gone", "gone_db");
  gt_Serv[1].SchemaCheckPerformed = true;
  InitCurrentServers();
  EXPECT_EQ(gt_Serv[1].strName, "One");
  EXPECT_EQ(gt_Serv[1].MRUDb, "db_one");
  EXPECT_TRUE(gt_Serv[1].SchemaCheckPerformed);  // not touched

  // PreserveDbSel off: server 1 on both sides with its own database.
  SetRegDWord(HKEY_CURRENT_USER, RegKeyRoot(), "PreserveDbSel", 0);
  InitCurrentServers();
  EXPECT_FALSE(gblnPreserveDbSel);
  for (const ServerRecord& s : gt_Serv) {
    EXPECT_EQ(s.strName, "One");
    EXPECT_EQ(s.MRUDb, "db_one");
  }
}

TEST_F(MRU, InitCurrentServersWithoutServersEmptiesBoth) {
  gt_Serv[0].strName = "stale";
  gt_Serv[1].Password = "stale";
  SaveMRUServerAndDatabase(0, "Any", "Db");
  ReadServersData();
  InitCurrentServers();
  for (const ServerRecord& s : gt_Serv) {
    EXPECT_TRUE(s.strName.isEmpty());
    EXPECT_TRUE(s.Password.isEmpty());
    EXPECT_EQ(s.RegIndex, 0);
  }
}

}  // namespace
