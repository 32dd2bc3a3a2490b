#include <gtest/gtest.h>

#include "platform/dataprotect/DataProtect.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

class DataProtect : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestHome(); }

  static QByteArray KeyBytes() {
    QFile f(DataProtectKeyPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static mode_t KeyMode() {
    struct stat st {};
    if (::stat(QFile::encodeName(DataProtectKeyPath()).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
  }
};

TEST_F(DataProtect, RoundTripCreatesPrivateKeyOnceAndReusesIt) {
  ASSERT_FALSE(QFileInfo::exists(DataProtectKeyPath()));
  const QByteArray clear("p\xc3\xa4$$w\x00rd", 9);
  QByteArray blob1, blob2;
  ASSERT_TRUE(ProtectBytes(clear, blob1));
  ASSERT_TRUE(QFileInfo::exists(DataProtectKeyPath()));
  EXPECT_EQ(KeyMode(), mode_t(0600));
  const QByteArray key = KeyBytes();
  EXPECT_EQ(key.size(), 32);

  ASSERT_TRUE(ProtectBytes(clear, blob2));
  EXPECT_EQ(KeyBytes(), key);  // the existing key is reused, not replaced
  EXPECT_NE(blob1, blob2);     // a fresh nonce for every blob
  EXPECT_FALSE(blob1.contains(QByteArray("w\x00rd", 4)));

  for (const QByteArray& blob : {blob1, blob2}) {
    QByteArray back;
    DataProtectError err = DataProtectError::KeyUnavailable;
    ASSERT_TRUE(UnprotectBytes(blob, back, &err));
    EXPECT_EQ(err, DataProtectError::None);
    EXPECT_EQ(back, clear);
  }
}

TEST_F(DataProtect, EmptyInputRoundTrips) {
  QByteArray blob, back("x");
  ASSERT_TRUE(ProtectBytes(QByteArray(), blob));
  ASSERT_TRUE(UnprotectBytes(blob, back));
  EXPECT_TRUE(back.isEmpty());
}

TEST_F(DataProtect, DamagedOrForeignBlobsFailAndLeaveOutputAlone) {
  QByteArray blob;
  ASSERT_TRUE(ProtectBytes("secret", blob));

  QByteArray flipped = blob;
  flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 1);
  QByteArray otherFormat = blob;
  otherFormat[0] = char(2);

  struct Case { const char* name; QByteArray blob; DataProtectError expected; };
  const Case cases[] = {
      {"altered", flipped, DataProtectError::NotAuthentic},
      {"truncated", blob.left(20), DataProtectError::BadBlob},
      {"one zero byte", QByteArray(1, '\0'), DataProtectError::BadBlob},
      {"unknown format", otherFormat, DataProtectError::BadBlob},
  };
  for (const Case& c : cases) {
    QByteArray out("untouched");
    DataProtectError err = DataProtectError::None;
    EXPECT_FALSE(UnprotectBytes(c.blob, out, &err)) << c.name;
    EXPECT_EQ(err, c.expected) << c.name;
    EXPECT_EQ(out, QByteArray("untouched")) << c.name;
  }
}

TEST_F(DataProtect, BlobOfAnotherKeyIsNotAuthentic) {
  QByteArray blob;
  ASSERT_TRUE(ProtectBytes("secret", blob));
  ResetTestHome();  // another user's (or machine's) key from now on
  QByteArray other;
  ASSERT_TRUE(ProtectBytes("x", other));
  QByteArray out;
  DataProtectError err = DataProtectError::None;
  EXPECT_FALSE(UnprotectBytes(blob, out, &err));
  EXPECT_EQ(err, DataProtectError::NotAuthentic);
}

TEST_F(DataProtect, UnprotectWithoutKeyFailsAndCreatesNone) {
  QByteArray blob;
  ASSERT_TRUE(ProtectBytes("secret", blob));
  ASSERT_TRUE(QFile::remove(DataProtectKeyPath()));
  QByteArray out;
  DataProtectError err = DataProtectError::None;
  EXPECT_FALSE(UnprotectBytes(blob, out, &err));
  EXPECT_EQ(err, DataProtectError::KeyUnavailable);
  EXPECT_FALSE(QFileInfo::exists(DataProtectKeyPath()));
}

TEST_F(DataProtect, KeyFileOpenToOthersIsRefused) {
  QByteArray blob;
  ASSERT_TRUE(ProtectBytes("secret", blob));
  const QByteArray key = KeyBytes();
  ASSERT_EQ(::chmod(QFile::encodeName(DataProtectKeyPath()).constData(), 0644), 0);

  QByteArray out, blob2;
  DataProtectError err = DataProtectError::None;
  EXPECT_FALSE(UnprotectBytes(blob, out, &err));
  EXPECT_EQ(err, DataProtectError::KeyInsecure);
  EXPECT_FALSE(ProtectBytes("x", blob2, &err));
  EXPECT_EQ(err, DataProtectError::KeyInsecure);
  EXPECT_EQ(KeyBytes(), key);  // never replaced: that would lose every stored secret
}

TEST_F(DataProtect, MalformedKeyFileIsNotReplaced) {
  QFile f(DataProtectKeyPath());
  ASSERT_TRUE(QFileInfo(f).dir().mkpath("."));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("short");
  f.close();
  ASSERT_EQ(::chmod(QFile::encodeName(DataProtectKeyPath()).constData(), 0600), 0);
  QByteArray blob;
  DataProtectError err = DataProtectError::None;
  EXPECT_FALSE(ProtectBytes("x", blob, &err));
  EXPECT_EQ(err, DataProtectError::KeyUnavailable);
  EXPECT_EQ(KeyBytes(), QByteArray("short"));
}

}  // namespace
