#pragma once
// ADO's enumerations with their documented values, so callers can keep the
// numbers the original code passes (adCmdText = 1, adUseClient = 3, ...).
#include <QtGlobal>

#include <memory>

enum CommandTypeEnum : qint32 {
  adCmdUnspecified = -1,
  adCmdText = 1,
  adCmdTable = 2,
  adCmdStoredProc = 4,
  adCmdUnknown = 8,
  adCmdTableDirect = 512,
};

enum ExecuteOptionEnum : qint32 {
  adOptionUnspecified = -1,
  adExecuteNoRecords = 0x80,
};

// Execute options combine a command type with flags: adCmdText | adExecuteNoRecords.
constexpr qint32 operator|(CommandTypeEnum type, ExecuteOptionEnum flag) { return qint32(type) | qint32(flag); }

enum CursorTypeEnum : qint32 {
  adOpenUnspecified = -1,
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3,
};

enum LockTypeEnum : qint32 {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};

enum CursorLocationEnum : qint32 {
  adUseNone = 1,
  adUseServer = 2,
  adUseClient = 3,
};

enum ObjectStateEnum : qint32 {
  adStateClosed = 0,
  adStateOpen = 1,
};

enum ParameterDirectionEnum : qint32 {
  adParamUnknown = 0,
  adParamInput = 1,
  adParamOutput = 2,
  adParamInputOutput = 3,
  adParamReturnValue = 4,
};

enum DataTypeEnum : qint32 {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adVariant = 12,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adBigInt = 20,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};

enum RecordStatusEnum : qint32 {
  adRecOK = 0,
  adRecNew = 0x1,
  adRecModified = 0x2,
  adRecDeleted = 0x4,
  adRecUnmodified = 0x8,
  adRecConcurrencyViolation = 0x800,
  adRecDBDeleted = 0x40000,
};

enum EditModeEnum : qint32 {
  adEditNone = 0,
  adEditInProgress = 1,
  adEditAdd = 2,
};

enum FilterGroupEnum : qint32 {
  adFilterNone = 0,
  adFilterPendingRecords = 1,
};

enum SearchDirectionEnum : qint32 {
  adSearchBackward = -1,
  adSearchForward = 1,
};

enum BookmarkEnum : qint32 {
  adBookmarkCurrent = 0,
  adBookmarkFirst = 1,
  adBookmarkLast = 2,
};

enum AffectEnum : qint32 {
  adAffectCurrent = 1,
  adAffectAll = 3,
};

enum MarshalOptionsEnum : qint32 {
  adMarshalAll = 0,
  adMarshalModifiedOnly = 1,
};

enum PositionEnum : qint32 {
  adPosUnknown = -1,
  adPosBOF = -2,
  adPosEOF = -3,
};

enum SchemaEnum : qint32 {
  adSchemaTables = 20,
};

// Objects are shared like COM references: a recordset keeps its connection
// alive, clones share rows; nullptr plays the part of Nothing.
class AdoConnection;
class AdoCommand;
class AdoRecordset;
class AdoParameter;
using AdoConnectionPtr = std::shared_ptr<AdoConnection>;
using AdoCommandPtr = std::shared_ptr<AdoCommand>;
using AdoRecordsetPtr = std::shared_ptr<AdoRecordset>;
using AdoParameterPtr = std::shared_ptr<AdoParameter>;

// Text and binary types: values travel as QString / QByteArray.
bool AdoIsTextType(DataTypeEnum type);
bool AdoIsBinaryType(DataTypeEnum type);
// Types the server cannot compare in a WHERE clause (text, ntext, image).
bool AdoIsLongType(DataTypeEnum type);
bool AdoIsNumericType(DataTypeEnum type);
bool AdoIsDateType(DataTypeEnum type);
