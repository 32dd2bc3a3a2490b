#include "CoreFixture.h"

#include "core/modSqlConnection.h"

#include <QDir>
#include <functional>

namespace {

const QString kRoot = "Software\\QVX51";
const QString kComp = "Software\\QVX51\\Comparisons";
const QString kServ = "Software\\QVX51\\Servers";

struct FlagCase {
  const char* key;
  const char* name;
  bool (*getter)();
  bool* global;  // filled by LoadSettings, or nullptr
  bool def;
};

const FlagCase kFlags[] = {
    {"", "PreserveDbSel", &GetPreserveDbSel, nullptr, true},
    {"", "AutoSelTargetObj", &GetAutoSelTargetObj, &gblnAutoSelTargetObj, true},
    {"", "AnalyzeConstraints", &GetAnalyzeConstraints, &gblnAnalyzeConstraints, false},
    {"", "AutoSaveSchemas", &GetAutoSaveSchemas, &gblnAutoSaveSchemas, false},
    {"\\Comparisons", "CaseSensitive", &GetCaseSensitive, &gblnCaseSensitive, false},
    {"\\Comparisons", "DataCaseSensitive", &GetDataCaseSensitive, &gblnDataCaseSensitive, true},
    {"\\Comparisons", "IgnoreWhitespace", &GetIgnoreWhitespace, &gblnIgnoreWhitespace, true},
    {"\\Comparisons", "IgnoreComments", &GetIgnoreComments, &gblnIgnoreComments, true},
    {"\\Comparisons", "IgnoreIndexes", &GetIgnoreIndexes, &gblnIgnoreIndexes, false},
    {"\\Comparisons", "IgnoreColSeq", &GetIgnoreColSeq, &gblnIgnoreColSeq, true},
    {"\\Comparisons", "IgnoreSysObjects", &GetIgnoreSysObjects, &gblnIgnoreSysObjects, true},
    {"\\Comparisons", "ShowDataCompOpt", &GetShowDataCompOpt, nullptr, true},
    {"\\Comparisons", "PromptToSave", &GetPromptToSave, nullptr, true},
    {"\\Servers", "ShowOwners", &GetShowOwners, &gblnShowOwners, false},
    {"\\Servers", "FilterOfflineDbs", &GetFilterOfflineDbs, &gblnFilterOfflineDbs, false},
    {"\\Servers", "CursorConnectionUseServer", &GetCursorConnectionUseServer, nullptr, true},
    {"\\Servers", "AutoConnect", &GetAutoConnect, nullptr, true},
};

QString KeyOf(const FlagCase& c) { return kRoot + c.key; }

}  // namespace

using SettingsTest = CoreFixture;

TEST_F(SettingsTest, FreshUserGetsEveryDefaultAndNothingIsWritten) {
  gblnShowSecToolbar = true;
  LoadSettings();
  for (const FlagCase& c : kFlags) {
    EXPECT_EQ(c.getter(), c.def) << c.name;
    if (c.global) EXPECT_EQ(*c.global, c.def) << c.name;
  }
  EXPECT_EQ(glngTimeout, 30);
  EXPECT_EQ(glngMaxRowsInDiffTable, 500);
  EXPECT_EQ(GetMaxRowsInDiffTable(), 500);
  EXPECT_EQ(glngCacheSize, 5);
  EXPECT_EQ(GetCacheSize(), 5);
  EXPECT_EQ(glngCursorLocation, 2);
  EXPECT_FALSE(gblnShowSecToolbar);
  EXPECT_EQ(glngProvider, 1);
  EXPECT_EQ(gstrProvider, "SQLOLEDB.1");
  EXPECT_TRUE(gServers.isEmpty());
  EXPECT_FALSE(gblnServersLoaded);
  EXPECT_FALSE(QFile::exists(StorePath()));
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(SettingsTest, FlagIsOnOnlyForOne) {
  for (const FlagCase& c : kFlags) {
    struct { std::function<void()> store; bool expected; } cases[] = {
        {[&] { SetRegDWord(HKEY_CURRENT_USER, KeyOf(c), c.name, 1); }, true},
        {[&] { SetRegDWord(HKEY_CURRENT_USER, KeyOf(c), c.name, 0); }, false},
        {[&] { SetRegDWord(HKEY_CURRENT_USER, KeyOf(c), c.name, 2); }, false},
        {[&] { SetRegDWord(HKEY_CURRENT_USER, KeyOf(c), c.name, -1); }, false},
        {[&] { SetRegString(HKEY_CURRENT_USER, KeyOf(c), c.name, "1"); }, c.def},  // text: missing
        {[&] { SetRegString(HKEY_CURRENT_USER, KeyOf(c), c.name, "0"); }, c.def},
    };
    for (auto& k : cases) {
      k.store();
      EXPECT_EQ(c.getter(), k.expected) << c.name;
      LoadSettings();
      if (c.global) EXPECT_EQ(*c.global, k.expected) << c.name;
    }
  }
}

TEST_F(SettingsTest, NumbersAreUsedAsStoredAndTextMeansDefault) {
  SetRegDWord(HKEY_CURRENT_USER, kRoot, "Timeout", 0);
  SetRegDWord(HKEY_CURRENT_USER, kRoot, "MaxRowsInDiffTable", -20);
  SetRegString(HKEY_CURRENT_USER, kRoot, "CacheSize", "50");
  SetRegDWord(HKEY_CURRENT_USER, kServ, "CursorConnectionUseServer", 0);
  LoadSettings();
  EXPECT_EQ(glngTimeout, 0);
  EXPECT_EQ(glngMaxRowsInDiffTable, -20);
  EXPECT_EQ(glngCacheSize, 5);
  EXPECT_EQ(glngCursorLocation, 3);
}

TEST_F(SettingsTest, ProviderNumberAndName) {
  struct Case { std::function<void()> store; qint32 number; const char* name; };
  const Case cases[] = {
      {[] { DeleteRegKey(HKEY_CURRENT_USER, "Software\\QVX51"); }, 1, "SQLOLEDB.1"},
      {[] { SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", 0); }, 0, "SQLNCLI11"},
      {[] { SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", 1); }, 1, "SQLOLEDB.1"},
      {[] { SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", 2); }, 2, "MSOLEDBSQL"},
      {[] { SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", 7); }, 1, "SQLOLEDB.1"},
      {[] { SetRegDWord(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", -1); }, 1, "SQLOLEDB.1"},
      {[] { SetRegString(HKEY_CURRENT_USER, "Software\\QVX51", "Provider", "2"); }, 1, "SQLOLEDB.1"},
  };
  for (const Case& c : cases) {
    c.store();
    EXPECT_EQ(SQLProvider(), c.number) << c.name;
    LoadSettings();
    EXPECT_EQ(glngProvider, c.number);
    EXPECT_EQ(gstrProvider, c.name);
  }
  glngProvider = 2;  // as the Options dialog does after a change
  SetSQLProviderString();
  EXPECT_EQ(gstrProvider, "MSOLEDBSQL");
}

TEST_F(SettingsTest, UpgradeSettingsWritesVerNumOnlyWhenItDiffers) {
  UpgradeSettings();
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRoot, "VerNum", ""), "6.0");

  SetRegString(HKEY_CURRENT_USER, kRoot, "VerNum", "5.2");
  UpgradeSettings();
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRoot, "VerNum", ""), "6.0");

  // A store laid out by hand: any write would bring it into the writer's own layout.
  const QByteArray byHand = "QVXREG 1\n\n\n[Software\\QVX51]\nsz\tVerNum\t6.0\n\n";
  WriteText(StorePath(), byHand);
  UpgradeSettings();
  EXPECT_EQ(ReadText(StorePath()).toUtf8(), byHand);
}

TEST_F(SettingsTest, SaveLocationWritesTheProgramFolderEveryTime) {
  SetRegString(HKEY_CURRENT_USER, kRoot, "Location", "C:\\Old\\");
  SaveLocation();
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kRoot, "Location", ""), gstrAppPath);
  EXPECT_TRUE(gstrAppPath.endsWith(QDir::separator()));
}
