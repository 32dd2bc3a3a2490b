#pragma once
#include <QString>
#include <stdexcept>
#include <vector>

// A failure as SQL Server reports it: native error number, SQLSTATE, text.
// The ADO back end turns it into what the ODBC driver would report.
class StandinError : public std::runtime_error {
public:
  // Native numbers the program tells apart (or that tests look for).
  enum Number {
    kTimeout = 0,               // HYT00, no native number
    kNoServer = 17,             // server does not exist or access denied
    kSyntax = 102,
    kMustBeFirstInBatch = 111,
    kUnknownFunction = 195,
    kInvalidColumn = 207,
    kInvalidObject = 208,
    kAmbiguousColumn = 209,
    kNullNotAllowed = 515,
    kIdentityInsertOff = 544,
    kIdentityValueMissing = 545,
    kForeignKeyConflict = 547,
    kUnknownDatabase = 911,
    kObjectExists = 2714,
    kDuplicateKey = 2627,       // PRIMARY KEY or UNIQUE constraint
    kDuplicateIndexRow = 2601,  // unique index
    kCannotOpenDatabase = 4060,
    kIdentityColumnList = 8101,
    kNoIdentityColumn = 8106,
    kUnknownPrincipal = 15151,
    kLoginFailed = 18456,
    kUnsupported = 50000,       // the stand-in cannot run the statement
  };

  StandinError(int number, QString sqlState, QString message, int severity = 16);

  int number() const { return m_number; }
  const QString& sqlState() const { return m_sqlState; }
  const QString& message() const { return m_message; }
  int severity() const { return m_severity; }
  // The state RAISERROR or THROW gave (1 otherwise), the line of its batch it
  // came from (0 unknown): what ERROR_STATE() and ERROR_LINE() read.
  int state() const { return m_state; }
  void setState(int state) { m_state = state; }
  int line() const { return m_line; }
  void setLine(int line) { m_line = line; }
  // The stand-in's own refusal (unsupported): no error of SQL Server's, so no CATCH takes it.
  bool isRefusal() const;

  // The errors of later statements of the same batch, in order: a batch goes
  // on after most statements' errors, and the client reads them after this one.
  const std::vector<StandinError>& following() const { return m_following; }
  void addFollowing(const StandinError& e);
  // Set on the error a batch ends with: whether the batch ran on to its end
  // (false: an error ended it). Unset on a single statement's error.
  int batchRanOn() const { return m_batchRanOn; }  // -1 unset, 0 no, 1 yes
  void setBatchRanOn(bool ranOn) { m_batchRanOn = ranOn ? 1 : 0; }

  static StandinError invalidObject(const QString& name);
  static StandinError invalidColumn(const QString& name);
  static StandinError unsupported(const QString& why, const QString& statement);
  // 102 "Incorrect syntax near", 156 when `near` is a reserved keyword.
  static StandinError syntax(const QString& near, const QString& detail);
  static StandinError timeout();
  // The client's cancel heard (HY008): it ends the batch and no CATCH takes it.
  static StandinError cancelled();
  bool isCancel() const;
  // The driver's refusal of a second statement while a result is open.
  static StandinError invalidCursorState();
  static StandinError noServer(const QString& server);
  static StandinError loginFailed(const QString& user);
  static StandinError cannotOpenDatabase(const QString& db, const QString& user);

private:
  int m_number;
  QString m_sqlState;
  QString m_message;
  int m_severity;
  int m_state = 1;
  int m_line = 0;
  std::vector<StandinError> m_following;
  int m_batchRanOn = -1;
};
