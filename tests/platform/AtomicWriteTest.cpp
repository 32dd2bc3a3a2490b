#include <gtest/gtest.h>

#include "platform/fso/AtomicWrite.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestHome();
    QDir().mkpath(folder());
  }
  static QString folder() { return TestHome() + QStringLiteral("/files"); }
  static QString path(const char* name = "data.ini") { return folder() + u'/' + QString::fromLatin1(name); }
  static QStringList Files() { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  static int Mode(const QString& p) {
    struct stat st {};
    return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  }
};

// A disk that fills up: whatever the size of the new content (below and
// above what a stream buffers before its first write), the old file stays
// whole and the failure is reported with its reason.
TEST_F(AtomicWrite, AFullDiskLeavesTheOldFileWholeAndSaysSo) {
  const QByteArray old(2000, 'o');
  struct Case {
    qsizetype size;
    bool fits;
  };
  const Case cases[] = {{100, true}, {4000, true}, {5000, false}, {15000, false}, {40000, false}, {300000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    writeBytes(path(), old);
    const QByteArray next(c.size, 'n');
    QString why;
    bool written = false;
    {
      FileSizeLimit full(4096);
      written = ReplaceFileAtomically(path(), next, FileAccess::Default, &why);
    }
    EXPECT_EQ(written, c.fits);
    EXPECT_EQ(readBytes(path()), c.fits ? next : old);
    EXPECT_EQ(why.isEmpty(), c.fits) << why.toStdString();
    if (!c.fits) {
      EXPECT_TRUE(why.contains(QStringLiteral("File too large"))) << why.toStdString();
    }
    EXPECT_EQ(Files(), QStringList{QStringLiteral("data.ini")}) << "no temporary file stays behind";
  }
}

TEST_F(AtomicWrite, AStreamedFileIsPutInPlaceOnlyWhenComplete) {
  writeBytes(path(), "old");
  {
    AtomicFile f(path(), FileAccess::Default);
    ASSERT_TRUE(f.open());
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(f.write(QByteArray(100, 'x')));
    EXPECT_EQ(readBytes(path()), "old");
    ASSERT_TRUE(f.prepare());
    EXPECT_EQ(readBytes(path()), "old") << "prepared, not yet in place";
    ASSERT_TRUE(f.commit());
  }
  EXPECT_EQ(readBytes(path()).size(), 100000);

  writeBytes(path(), "old");
  {
    FileSizeLimit full(50000);
    AtomicFile f(path(), FileAccess::Default);
    ASSERT_TRUE(f.open());
    bool ok = true;
    for (int i = 0; i < 1000 && ok; ++i) ok = f.write(QByteArray(100, 'x'));
    ok = ok && f.commit();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(f.failed());
    EXPECT_FALSE(f.write("more")) << "a failed file takes nothing more";
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(readBytes(path()), "old");
  // Given up before commit: nothing changes.
  {
    AtomicFile f(path(), FileAccess::Default);
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.write("new"));
  }
  EXPECT_EQ(readBytes(path()), "old");
  EXPECT_EQ(Files(), QStringList{QStringLiteral("data.ini")});
}

TEST_F(AtomicWrite, PermissionsOfNewOldAndPrivateFiles) {
  const mode_t mask = umask(022);
  struct Case {
    const char* name;
    int before;  // -1: a new file
    FileAccess access;
    int after;
  };
  const Case cases[] = {
      {"new-default", -1, FileAccess::Default, 0644}, {"new-user", -1, FileAccess::UserOnly, 0600},
      {"new-private", -1, FileAccess::Private, 0600}, {"old-default", 0640, FileAccess::Default, 0640},
      {"old-user", 0644, FileAccess::UserOnly, 0644},  {"old-private", 0644, FileAccess::Private, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString p = path(c.name);
    if (c.before >= 0) {
      writeBytes(p, "old");
      ::chmod(QFile::encodeName(p).constData(), mode_t(c.before));
    }
    ASSERT_TRUE(ReplaceFileAtomically(p, "new", c.access));
    EXPECT_EQ(Mode(p), c.after);
  }
  umask(mask);
}

TEST_F(AtomicWrite, ALinkIsFollowedAndStaysALink) {
  writeBytes(path("real.ini"), "old");
  ASSERT_TRUE(QFile::link(path("real.ini"), path("link.ini")));
  ASSERT_TRUE(ReplaceFileAtomically(path("link.ini"), "new", FileAccess::Default));
  EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
  EXPECT_EQ(readBytes(path("real.ini")), "new");
}

// Killed at random moments while it replaces the file again and again: the
// file is always one of the two contents, never a mix or a cut.
TEST_F(AtomicWrite, AKillAtAnyMomentLeavesTheOldOrTheNewFile) {
  const QByteArray a(300000, 'a'), b(200000, 'b');
  writeBytes(path(), a);
  for (int round = 0; round < 20; ++round) {
    KillWhileRunning(
        [&] {
          ReplaceFileAtomically(path(), b, FileAccess::Default);
          ReplaceFileAtomically(path(), a, FileAccess::Default);
        },
        int(QRandomGenerator::global()->bounded(200, 8000)));
    const QByteArray now = readBytes(path());
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  }
}

// Kills leave temporary files behind: the next write of that file removes
// them, but not one a live writer (here, in a child process) is filling, nor
// files of another name or pattern.
TEST_F(AtomicWrite, TheNextWriteRemovesTemporaryFilesOfWritersThatDied) {
  writeBytes(path(), "old");
  // A live writer in another process holds its temporary file.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    AtomicFile live(path(), FileAccess::Default);
    const char c = live.open() && live.write("live") && live.prepare() ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  for (int round = 0; round < 6; ++round)
    KillWhileRunning([&] { ReplaceFileAtomically(path(), QByteArray(4 << 20, 'x'), FileAccess::Default); },
                     int(QRandomGenerator::global()->bounded(1000, 20000)));
  writeBytes(path() + QStringLiteral(".0badf00d.tmp"), "stale");
  const QStringList others = {"data.ini.0badf00d.tmp.bak", "data.ini.nothex!!.tmp", "other.ini.0badf00d.tmp",
                              "data.ini.0BADF00D.tmp"};
  for (const QString& name : others) writeBytes(folder() + u'/' + name, "keep");
  auto temporaries = [] {
    static const QRegularExpression ours(QStringLiteral("^data\\.ini\\.[0-9a-f]{8}\\.tmp$"));
    return Files().filter(ours);
  };
  EXPECT_GE(temporaries().size(), 2);

  ASSERT_TRUE(ReplaceFileAtomically(path(), "new", FileAccess::Default));
  EXPECT_EQ(readBytes(path()), "new");
  EXPECT_EQ(temporaries().size(), 1) << temporaries().join(u' ').toStdString();  // the live writer's
  for (const QString& name : others) EXPECT_TRUE(QFile::exists(folder() + u'/' + name)) << name.toStdString();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ASSERT_TRUE(ReplaceFileAtomically(path(), "newer", FileAccess::Default));
  EXPECT_TRUE(temporaries().isEmpty());
}

// The lock belongs to a process: a lock file left by a copy that died, or
// half written by one killed while creating it, blocks nobody.
TEST_F(AtomicWrite, ALockWhoseOwnerIsGoneIsTakenAtOnce) {
  for (const QByteArray& left : {QByteArray(), QByteArray("12"), QByteArray("999999\nquorvex\nhost\n")}) {
    writeBytes(path() + QStringLiteral(".lock"), left);
    FileUpdateLock lock(path());
    EXPECT_TRUE(lock.locked()) << left.constData();
  }
  EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".lock"))) << "released locks are removed";

  // Held by another copy that is then killed.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    FileUpdateLock held(path());
    const char c = held.locked() ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  FileUpdateLock lock(path());
  EXPECT_TRUE(lock.locked());
}

}  // namespace
