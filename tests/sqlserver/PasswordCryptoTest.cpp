#include <gtest/gtest.h>

#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modRegistry.h"
#include "platform/dataprotect/DataProtect.h"
#include "sqlserver/modPasswordCrypto.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

TEST(PasswordCrypto, BytesToHexWritesTwoUpperCaseDigitsPerByte) {
  EXPECT_EQ(BytesToHex(QByteArray("\x00\x0a\xff", 3)), "000AFF");
  EXPECT_EQ(BytesToHex(QByteArray()), "");
}

TEST(PasswordCrypto, HexToBytesCases) {
  struct Case { const char* hex; QByteArray bytes; bool ok; };
  const Case cases[] = {
      {"000aff", QByteArray("\x00\x0a\xff", 3), true},
      {"0aFF", QByteArray("\x0a\xff", 2), true},
      {"0AF", QByteArray("\x0a", 1), true},  // odd last digit ignored
      {"", QByteArray(1, '\0'), true},
      {"  7F  ", QByteArray("\x7f", 1), true},
      {"0G", QByteArray(), false},
      {"0a-1", QByteArray(), false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    const QByteArray got = HexToBytes(QString::fromLatin1(c.hex), &ok);
    EXPECT_EQ(ok, c.ok) << c.hex;
    if (c.ok) {
      EXPECT_EQ(got, c.bytes) << c.hex;
    }
  }
}

TEST(PasswordCrypto, IsProtectedStringNeedsTheExactPrefix) {
  struct Case { const char* text; bool expected; };
  const Case cases[] = {{"DPAPI1:", true}, {"DPAPI1:0AFF", true}, {"dpapi1:0AFF", false},
                        {"DPAPI1", false}, {"", false}, {" DPAPI1:00", false}};
  for (const Case& c : cases) EXPECT_EQ(IsProtectedString(c.text), c.expected) << c.text;
}

class PasswordCryptoStore : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestHome(); }
};

TEST_F(PasswordCryptoStore, NonAsciiPasswordRoundTripsThroughStoredForm) {
  const QString password = QString::fromUtf8("p\xc3\xa4$$w\xc3\xb6rd\xe2\x82\xac\xf0\x9f\x98\x80");
  QString stored1, stored2;
  ASSERT_TRUE(ProtectString(password, true, stored1));
  ASSERT_TRUE(IsProtectedString(stored1));
  const QString hex = stored1.mid(7);
  EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2})+$").match(hex).hasMatch()) << hex.toStdString();

  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(DataProtectKeyPath()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QFile key(DataProtectKeyPath());
  ASSERT_TRUE(key.open(QIODevice::ReadOnly));
  const QByteArray keyBytes = key.readAll();
  key.close();

  ASSERT_TRUE(ProtectString(password, false, stored2));
  ASSERT_TRUE(key.open(QIODevice::ReadOnly));
  EXPECT_EQ(key.readAll(), keyBytes);

  for (const QString& s : {stored1, stored2}) {
    QString back;
    ASSERT_TRUE(UnprotectString(s, back));
    EXPECT_EQ(back, password);
  }
}

TEST_F(PasswordCryptoStore, EmptyAndPlainValuesPassThrough) {
  QString stored("old");
  ASSERT_TRUE(ProtectString("", true, stored));
  EXPECT_EQ(stored, "");
  EXPECT_FALSE(QFileInfo::exists(DataProtectKeyPath()));  // nothing to protect, no key made

  struct Case { const char* stored; const char* clear; };
  const Case cases[] = {{"", ""}, {"0AFF", "0AFF"}, {"plain pwd", "plain pwd"}, {"dpapi1:00", "dpapi1:00"}};
  for (const Case& c : cases) {
    QString clear("x");
    ASSERT_TRUE(UnprotectString(c.stored, clear)) << c.stored;
    EXPECT_EQ(clear, c.clear) << c.stored;
  }
}

TEST_F(PasswordCryptoStore, DamagedOrForeignValuesFailDistinguishably) {
  QString stored;
  ASSERT_TRUE(ProtectString("secret", true, stored));
  QString flipped = stored;
  const qsizetype at = flipped.size() - 1;
  flipped[at] = flipped.at(at) == u'0' ? u'1' : u'0';

  const QString unprotectText =
      "CryptUnprotectData failed (system error %1). The value may have been encrypted on a different machine.";
  struct Case { QString stored; qint32 number; QString description; };
  const Case cases[] = {
      {flipped, kErrCryptUnprotectFailed, unprotectText.arg(int(DataProtectError::NotAuthentic))},
      {stored.left(30), kErrCryptUnprotectFailed, unprotectText.arg(int(DataProtectError::BadBlob))},
      {"DPAPI1:", kErrCryptUnprotectFailed, unprotectText.arg(int(DataProtectError::BadBlob))},
      {"DPAPI1:0Z", kErrTypeMismatch, "Type mismatch"},
  };
  for (const Case& c : cases) {
    QString clear("kept");
    CryptoFailure failure;
    EXPECT_FALSE(UnprotectString(c.stored, clear, &failure)) << c.stored.toStdString();
    EXPECT_EQ(clear, "kept");
    EXPECT_EQ(failure.Number, c.number);
    EXPECT_EQ(failure.Source, "modPasswordCrypto");
    EXPECT_EQ(failure.Description, c.description);
  }

  ResetTestHome();  // the value now belongs to another user's key
  QString other, clear;
  ASSERT_TRUE(ProtectString("x", true, other));
  CryptoFailure failure;
  EXPECT_FALSE(UnprotectString(stored, clear, &failure));
  EXPECT_EQ(failure.Number, kErrCryptUnprotectFailed);
}

TEST_F(PasswordCryptoStore, ProtectFailureLeavesStoredValueAlone) {
  QString stored;
  ASSERT_TRUE(ProtectString("secret", true, stored));
  ASSERT_EQ(::chmod(QFile::encodeName(DataProtectKeyPath()).constData(), 0640), 0);
  QString again("unchanged");
  CryptoFailure failure;
  EXPECT_FALSE(ProtectString("secret", true, again, &failure));
  EXPECT_EQ(again, "unchanged");
  EXPECT_EQ(failure.Number, kErrCryptProtectFailed);
  EXPECT_EQ(failure.Description,
            QString("CryptProtectData failed (system error %1)").arg(int(DataProtectError::KeyInsecure)));
}

TEST_F(PasswordCryptoStore, InstalledUnprotectorServesTheServerListReader) {
  const QString password = QString::fromUtf8("w\xc3\xb6rd");
  QString good;
  ASSERT_TRUE(ProtectString(password, true, good));
  QString damaged = good;
  damaged.chop(2);
  damaged += good.endsWith("00") ? "11" : "00";
  const QString stored[] = {good, damaged, "plain"};
  for (qint32 n = 1; n <= 3; ++n) {
    SetRegString(HKEY_CURRENT_USER, RegKeyServer(n), "Name", QString("S%1").arg(n));
    SetRegString(HKEY_CURRENT_USER, RegKeyServer(n), "Pwd", stored[n - 1]);
  }
  SetRegDWord(HKEY_CURRENT_USER, RegKeyServers(), "Count", 3);

  std::vector<ErrorReportArgs> logged;
  auto prevHandler = SetLogErrorHandler([&](const ErrorReportArgs& a) { logged.push_back(a); });
  auto prevUnprotector = SetPasswordUnprotector(nullptr);
  InstallPasswordUnprotector();
  ReadServersData();
  SetPasswordUnprotector(prevUnprotector);
  SetLogErrorHandler(prevHandler);

  ASSERT_EQ(gServers.size(), 3);
  EXPECT_EQ(gServers[0].Password, password);
  EXPECT_EQ(gServers[1].Password, "");
  EXPECT_EQ(gServers[2].Password, "plain");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].plngErrNum, kErrCryptUnprotectFailed);
  EXPECT_TRUE(logged[0].pstrErrDesc.startsWith("CryptUnprotectData failed"));
  EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, RegKeyServer(2), "Pwd", ""), damaged);  // the store keeps it
}

}  // namespace
