#pragma once
// Process-wide values of the program, start-up helpers, the settings readers
// and the registered-server list.
#include "core/ServerRecord.h"

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <functional>
#include <memory>

class FileSystemObject;

// ---- version ---------------------------------------------------------------
inline constexpr qint32 kVersionMajor = 6;
inline constexpr qint32 kVersionMinor = 0;
inline constexpr qint32 kVersionRevision = 206;
inline constexpr qint32 kBuildNumber = 206;  // sent with error reports

QString VersionMajorMinor();  // "6.0": VerNum and the error report
QString VersionPlain();       // "6.0.206": JSON document and script headers

// ---- registry key paths ----------------------------------------------------
QString RegKeyRoot();         // "Software\QVX51"
QString RegKeyComparisons();  // "Software\QVX51\Comparisons"
QString RegKeyServers();      // "Software\QVX51\Servers"
QString RegKeyServer(qint32 n);  // "Software\QVX51\Servers\Server" + n

// ---- fixed switches and start-up values ------------------------------------
extern QString gstrVersion;  // "6.0.206" (revision in three digits)
extern bool gblnSkipMarkDiffErrors;
extern qint32 glngTheme;
extern bool gblnQualifyObjectNames;
extern bool gblnHideSimpleMenus;
extern bool gblnDebugMode;
extern bool gblnTerminating;  // the main window is closing
extern bool gblnSilentErrors; // probing queries report nothing outside command-line runs
// Cancel request of long runs; the compare-all dialogs set it, the query
// layer and the drivers read it.
extern bool gblnCancel;
extern bool gblnShowSecToolbar;
extern bool gblnTrace;        // nothing sets it
extern bool gblnAutoClose;    // a replayed saved comparison asks its windows to close
extern qint32 glngGridRefreshNumber;
extern QString gstrReportText;  // the text the report window shows
extern std::unique_ptr<FileSystemObject> gobjFSO;

// ---- folders and INI files (folders end with the path separator) -----------
extern QString gstrAppPath;
extern QString gstrDataFolder;
extern QString gstrTempFolder;
extern QString gstrCommonDocsFolder;
extern QString gstrLogFolder;
extern QString gstrIniTablesComps;
extern QString gstrIniComps;
extern QString gstrIniIgnoredColsData;
extern QString gstrIniIgnoredColsStruct;
extern QString gstrIniIgnoredColsDataAnalysis;

// ---- back colours of the differences grid rows (0x00BBGGRR) ----------------
extern qint32 glngColorDiffSource;   // source part of a differing row
extern qint32 glngColorDiffTarget;   // its target part
extern qint32 glngColorSourceOnly;   // row only in the source
extern qint32 glngColorTargetOnly;   // row only in the target

// ---- settings filled by LoadSettings ---------------------------------------
extern qint32 glngTimeout;
extern qint32 glngMaxRowsInDiffTable;
extern qint32 glngCacheSize;
extern qint32 glngCursorLocation;  // 2 server-side, 3 client-side
extern bool gblnCaseSensitive;
extern bool gblnDataCaseSensitive;
extern bool gblnIgnoreWhitespace;
extern bool gblnIgnoreComments;
extern bool gblnIgnoreIndexes;
extern bool gblnIgnoreColSeq;
extern bool gblnIgnoreSysObjects;
extern bool gblnShowOwners;
extern bool gblnFilterOfflineDbs;
extern bool gblnAutoSelTargetObj;
extern bool gblnAnalyzeConstraints;
extern bool gblnAutoSaveSchemas;

// ---- servers ---------------------------------------------------------------
// The registered servers in registry order. 0-based here: gServers[i] is the
// key "Server" + (i + 1) and carries RegIndex i + 1. Empty without servers.
extern QVector<ServerRecord> gServers;
extern bool gblnServersLoaded;
extern ServerRecord gt_Serv[2];  // 0 source, 1 target

// ---- start-up ----------------------------------------------------------------
void InitPaths();
bool CheckDebugMode();
void UpgradeSettings();
void SaveLocation();
void SetDataUpdateColors();
void ClearCurrentServers();
void CreateFileSystemObject();
QString GetFolderPath(qint32 csidl);  // empty on failure
QString GetSpecialFolderPath();       // personal Documents, else the program folder
QString GetCommonDocumentsPath();

// ---- settings ----------------------------------------------------------------
void LoadSettings();
qint32 GetMaxRowsInDiffTable();
qint32 GetCacheSize();
bool GetShowDataCompOpt();
bool GetPromptToSave();
bool GetPreserveDbSel();
bool GetShowOwners();
bool GetFilterOfflineDbs();
bool GetCaseSensitive();
bool GetDataCaseSensitive();
bool GetIgnoreWhitespace();
bool GetIgnoreComments();
bool GetIgnoreIndexes();
bool GetIgnoreColSeq();
bool GetAutoSelTargetObj();
bool GetAnalyzeConstraints();
bool GetAutoSaveSchemas();
bool GetIgnoreSysObjects();
bool GetAutoConnect();
bool GetCursorConnectionUseServer();
// The object types last ticked in Compare All (EncObjTypes text); empty before the first choice.
QString GetCompareAllTypes();
void SaveCompareAllTypes(const QString& pstrEncObjTypes);

// ---- registered servers ------------------------------------------------------
void ReadServersData();
void ReadServerData(ServerRecord& p_Serv);
qint32 GetServersCount();
// True when the registered-server list holds any server.
bool IsServerArrayDimensioned();

// Turns a stored "Pwd" value into the clear password. The SQL Server layer
// installs the real one (protected passwords); without it a plain value
// passes through and a protected one cannot be read.
struct PasswordUnprotectResult {
  bool ok = true;
  QString password;
  qint32 errNum = 0;   // when !ok: reported through LogError
  QString errDesc;
};
using PasswordUnprotector = std::function<PasswordUnprotectResult(const QString& stored)>;
PasswordUnprotector SetPasswordUnprotector(PasswordUnprotector unprotector);  // returns the previous one
