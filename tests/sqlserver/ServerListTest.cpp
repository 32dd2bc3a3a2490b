/*
 * Tests the registered-server list: case-insensitive lookup, adding, removing, refreshing the
 * current server of each panel, and the connection test. The ServerList fixture installs a write
 * observer around the list writers. It is used either to count the writes one add or remove makes,
 * or to corrupt the store just before a chosen write. Refusal tests first count the steps, then
 * replay the operation once per step with a fresh store and check that no entry is lost or mixed
 * with another. Password checks open protected values with UnprotectString; BreakProtection
 * changes the key file's mode so that protecting fails.
 */
#include "sqlserver/ServerListFixture.h"

#include "platform/ado/AdoError.h"
#include "platform/dataprotect/DataProtect.h"
#include "sqlserver/frmDeleteServer_List.h"

#include <QFile>
#include <functional>
#include <sys/stat.h>

namespace {

struct ServerList : ServerListFixture {
  // Breaks the settings store just before write number `at` (0-based) of the
  // list writers; Restore() puts back the store as it was at that moment.
  qint32 writes = 0;
  // Holds the store bytes saved just before the break; stays empty if the break index was never
  // reached.
  QByteArray atBreak;
  void BreakStoreAt(qint32 at) {
    writes = 0;
    atBreak.clear();
    SetServerListWriteObserver([this, at] {
      // Only the at-th call acts. For example, with at = 2, calls 0 and 1 return at once and call
      // 2 saves the store and corrupts it.
      if (writes++ != at) return;
      atBreak = readBytes(StorePath());
      writeBytes(StorePath(), "not a settings store");
    });
  }
  void Restore() {
    SetServerListWriteObserver(nullptr);
    // The saved bytes are written back only if the break happened, so an unreached break leaves
    // the store as the run left it.
    if (!atBreak.isEmpty()) writeBytes(StorePath(), atBreak);
    RegistryStoreProblem();
  }
  // Runs the operation once with a counting observer; the result is the number of break points to
  // replay.
  qint32 CountWrites(const std::function<void()>& run) {
    qint32 n = 0;
    SetServerListWriteObserver([&n] { ++n; });
    run();
    SetServerListWriteObserver(nullptr);
    return n;
  }
  static QString Clear(const QString& stored) {
    // Returns "<unreadable>" when UnprotectString leaves its output unchanged.
    QString clear("<unreadable>");
    UnprotectString(stored, clear);
    return clear;
  }
  // The errors of the list writers (the readers report unreadable passwords too).
  QList<ErrorReportArgs> WriterErrors() const {
    QList<ErrorReportArgs> out;
    for (const ErrorReportArgs& e : errors) {
      // Errors are filtered by module name: anything reported under "mdlMain" is dropped.
      if (e.pstrModuleName != "mdlMain") out << e;
    }
    return out;
  }
  // These are ASSERTs inside a helper, so a failure returns from this helper only and the test
  // continues.
  static void BreakProtection() {
    ASSERT_TRUE(QFile::exists(DataProtectKeyPath()));
    ASSERT_EQ(::chmod(QFile::encodeName(DataProtectKeyPath()).constData(), 0640), 0);
  }
};

// Fields not set here, such as Version and RegIndex, keep ServerRecord's defaults.
ServerRecord NewServer(const QString& name, bool sqlAuth, const QString& login, const QString& pwd,
                       const QString& db) {
  ServerRecord r;
  r.strName = name;
  r.SQLAuth = sqlAuth;
  r.LoginName = login;
  r.Password = pwd;
  r.MRUDb = db;
  return r;
}

TEST_F(ServerList, IsServerInListIgnoresLetterCase) {
  EXPECT_FALSE(IsServerInList("Alpha"));  // no servers
  Register({Entry("Alpha", ""), Entry("Beta\\SQL2019", "")});
  struct Case { const char* name; bool found; };
  // The trailing space in "Alpha " shows that case is ignored but whitespace is not.
  const Case cases[] = {{"Alpha", true}, {"ALPHA", true}, {"beta\\sql2019", true}, {"Alpha ", false}, {"Gamma", false}};
  for (const Case& c : cases) EXPECT_EQ(IsServerInList(c.name), c.found) << c.name;
}

TEST_F(ServerList, AddAppendsTheEntryWithThePasswordProtected) {
  // Passwords in memory are clear text, also those that look protected.
  const QString looksProtected = Protect("something");
  struct Case { ServerRecord rec; qint32 sqlAuth; QString clearPwd; };
  const Case cases[] = {
      {NewServer("Sql1", true, "sa", "pä ss", "Sales"), 1, "pä ss"},
      {NewServer("Win1", false, "", "", "master"), 0, ""},
      {NewServer("Sql2", true, "sa", looksProtected, "Master"), 1, looksProtected},
      {NewServer("Sql3", true, "sa", "DPAPI1:", "Master"), 1, "DPAPI1:"},
  };
  // One server is registered first, so additions land at key 2 and n tracks the expected Count.
  Register({Entry("First", Protect("first"))});
  qint32 n = 1;
  for (const Case& c : cases) {
    ASSERT_TRUE(ServerAddToList(c.rec)) << c.rec.strName.toStdString();
    ++n;
    ASSERT_EQ(StoredCount(), n);
    const StoredServerEntry e = ReadStoredServerEntry(n);
    EXPECT_EQ(e.Name, c.rec.strName);
    EXPECT_EQ(e.SQLAuth, c.sqlAuth);
    EXPECT_EQ(e.LoginName, c.rec.LoginName);
    EXPECT_EQ(e.MRUDb, c.rec.MRUDb);
    EXPECT_EQ(e.Version, "");
    if (c.clearPwd.isEmpty()) {
      EXPECT_EQ(e.Pwd, "");
    } else {
      EXPECT_TRUE(IsProtectedString(e.Pwd)) << e.Pwd.toStdString();
      EXPECT_EQ(Clear(e.Pwd), c.clearPwd);
    }
  }
  // Key 4 holds Sql2, whose clear password merely looks protected; it is protected again rather
  // than stored as it is.
  EXPECT_NE(ReadStoredServerEntry(4).Pwd, looksProtected);
  // After reloading, memory holds clear text again, including values that looked protected or
  // carried the DPAPI1: prefix.
  ReadServersData();
  ASSERT_EQ(gServers.size(), 5);
  EXPECT_EQ(gServers[1].Password, "pä ss");
  EXPECT_EQ(gServers[3].Password, looksProtected);
  EXPECT_EQ(gServers[4].Password, "DPAPI1:");
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ServerList, AddDoesNotTakeOverValuesOfALeftoverKey) {
  Register({Entry("A", "")});
  const StoredServerEntry stale{"Old", 1, "old_login", Protect("old secret"), "OldDb", "9.00.1399"};
  // Writes to key 2 while Count stays 1, leaving a leftover key just past the end of the list.
  ASSERT_TRUE(WriteStoredServerEntry(2, stale));
  ASSERT_TRUE(ServerAddToList(NewServer("B", false, "", "", "master")));
  const StoredServerEntry expected{"B", 0, "", "", "master", ""};
  // Every field of key 2 is replaced, including the empty Pwd and Version.
  EXPECT_EQ(ReadStoredServerEntry(2), expected);
}

TEST_F(ServerList, AddWithoutWorkingProtectionAddsNothing) {
  Register({Entry("A", Protect("a"))});
  BreakProtection();
  // The add fails before any write: Count stays 1 and key 2 never gets a Name.
  EXPECT_FALSE(ServerAddToList(NewServer("B", true, "sa", "secret", "master")));
  EXPECT_EQ(StoredCount(), 1);
  EXPECT_FALSE(KeyHasValues(2));
  const auto errs = WriterErrors();
  ASSERT_EQ(errs.size(), 1);
  EXPECT_EQ(errs[0].plngErrNum, kErrCryptProtectFailed);
  EXPECT_EQ(errs[0].pstrModuleName, "frmAddServer");
  EXPECT_EQ(errs[0].pstrProcName, "ServerAddToList");
}

TEST_F(ServerList, AddRefusedByTheStoreLeavesTheListAsItWas) {
  const QVector<StoredServerEntry> before{Entry("A", Protect("a")), Entry("B", "plain")};
  const ServerRecord rec = NewServer("C", true, "sa", "c", "master");
  Register(before);
  const qint32 steps = CountWrites([&] { ServerAddToList(rec); });
  for (qint32 at = 0; at < steps; ++at) {
    // Each replay starts from a fresh home and store, so a break in one round cannot affect the
    // next.
    ResetTestHome();
    RegistryStoreProblem();
    Register(before);
    errors.clear();
    BreakStoreAt(at);
    EXPECT_FALSE(ServerAddToList(rec)) << "break at " << at;
    Restore();
    // Whichever write was broken, the list read back after Restore must equal the one before the
    // add.
    EXPECT_EQ(StoredList(), before) << "break at " << at;
    const auto errs = WriterErrors();
    ASSERT_EQ(errs.size(), 1) << "break at " << at;
    EXPECT_EQ(errs[0].plngErrNum, kErrServerListWrite);
  }
}

TEST_F(ServerList, RemoveClosesTheGap) {
  struct Case { QVector<const char*> names; const char* remove; ServerRemoval result; QVector<const char*> after; };
  const Case cases[] = {
      {{"A", "B", "C"}, "B", ServerRemoval::Removed, {"A", "C"}},
      {{"A", "B", "C"}, "A", ServerRemoval::Removed, {"B", "C"}},
      {{"A", "B", "C"}, "C", ServerRemoval::Removed, {"A", "B"}},
      {{"A"}, "A", ServerRemoval::Removed, {}},
      {{"A", "B", "C"}, "b", ServerRemoval::NotFound, {"A", "B", "C"}},
      {{"A", "B"}, "X", ServerRemoval::NotFound, {"A", "B"}},
      {{}, "X", ServerRemoval::NotFound, {}},
  };
  for (const Case& c : cases) {
    ResetTestHome();
    RegistryStoreProblem();
    QVector<StoredServerEntry> entries, expected;
    // Each entry has a distinct protected password, so a copy moved to the wrong key would show.
    for (const char* n : c.names) entries << Entry(n, Protect(QString("pw_") + n));
    // Expected keeps the original order of the survivors, because removal shifts later entries
    // down.
    for (const char* n : c.after) {
      for (const StoredServerEntry& e : entries) {
        if (e.Name == n) expected << e;
      }
    }
    Register(entries);
    EXPECT_EQ(ServerRemoveFromList(c.remove), c.result) << c.remove;
    // With no names, expected.size() is also 0, and Register stored Count 0.
    EXPECT_EQ(StoredCount(), c.names.isEmpty() ? 0 : expected.size()) << c.remove;
    EXPECT_EQ(StoredList(), expected) << c.remove;
    // Keys between the new end and the old count: after a removal they must hold no Name; on
    // NotFound they keep their values. For example, removing B from A, B, C leaves key 3 empty.
    for (qint32 n = expected.size() + 1; n <= c.names.size(); ++n) {
      EXPECT_EQ(KeyHasValues(n), c.result == ServerRemoval::NotFound) << c.remove << " key " << n;
    }
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ServerList, RemoveKeepsEveryStoredPasswordOfTheOthers) {
  const QString unreadable = "DPAPI1:00FF00AB";  // protected elsewhere: cannot be opened here
  const QString foreignKeyValue = Protect("other user");
  // The value now belongs to a key this user no longer has.
  ASSERT_TRUE(QFile::remove(DataProtectKeyPath()));
  // Protected after the key file was removed, so this value can still be opened here, unlike
  // foreignKeyValue.
  const QString readable = Protect("mine");
  const QVector<StoredServerEntry> before{
      Entry("Plain1", "plain one"), Entry("Gone", Protect("gone")), Entry("Readable", readable),
      Entry("Unreadable", unreadable), Entry("Foreign", foreignKeyValue), Entry("Plain2", "plain two"),
      Entry("NoPwd", "")};
  Register(before);
  // Register's load has already reported the two values that cannot be opened, so errors are
  // cleared before the removal.
  errors.clear();
  EXPECT_EQ(ServerRemoveFromList("Gone"), ServerRemoval::Removed);
  const QVector<StoredServerEntry> after = StoredList();
  ASSERT_EQ(after.size(), 6);
  QVector<StoredServerEntry> kept = before;
  // Index 1 is Gone; the rest stay in order, matching key numbers 1 to 6 after the removal.
  kept.removeAt(1);
  for (qint32 i = 0; i < kept.size(); ++i) {
    StoredServerEntry expected = kept[i];
    if (expected.Name.startsWith("Plain")) {
      // Plain passwords are protected on the way.
      EXPECT_TRUE(IsProtectedString(after[i].Pwd)) << expected.Name.toStdString();
      EXPECT_EQ(Clear(after[i].Pwd), expected.Pwd);
      // Once the plain password is checked through its clear text, the rest of the entry is
      // compared against the stored value.
      expected.Pwd = after[i].Pwd;
    }
    EXPECT_EQ(after[i], expected);
  }
  // Moving unreadable or foreign values reports nothing: they are copied exactly as stored.
  EXPECT_TRUE(errors.isEmpty());
  ReadServersData();
  // The two reports come from Unreadable and Foreign.
  EXPECT_EQ(errors.size(), 2);  // the two values this user cannot open
  ASSERT_EQ(gServers.size(), 6);
  EXPECT_EQ(gServers[0].Password, "plain one");
  EXPECT_EQ(gServers[1].Password, "mine");
  EXPECT_EQ(gServers[4].Password, "plain two");
}

TEST_F(ServerList, PlainPasswordStaysPlainWhenItCannotBeProtected) {
  const QVector<StoredServerEntry> before{Entry("Gone", Protect("gone")), Entry("Plain", "plain pw")};
  Register(before);
  BreakProtection();
  errors.clear();
  EXPECT_EQ(ServerRemoveFromList("Gone"), ServerRemoval::Removed);
  // Plain moves to key 1 with its password still plain.
  EXPECT_EQ(StoredList(), QVector<StoredServerEntry>{before[1]});
  const auto errs = WriterErrors();
  ASSERT_EQ(errs.size(), 1);
  EXPECT_EQ(errs[0].plngErrNum, kErrCryptProtectFailed);
  EXPECT_EQ(errs[0].pstrModuleName, "frmDeleteServer");
  EXPECT_EQ(errs[0].pstrProcName, "ServerRemoveFromList");
  // The extra description carries the count before the removal, here 2.
  EXPECT_EQ(errs[0].pstrExtraDesc, "llngServerCount = 2");
}

TEST_F(ServerList, RemoveRefusedMidwayLosesNoEntry) {
  const QVector<StoredServerEntry> before{Entry("A", Protect("a")),     Entry("Gone", Protect("gone")),
                                         Entry("B", "DPAPI1:00FF00AB"), Entry("C", "plain c"),
                                         Entry("D", Protect("d")),     Entry("E", "")};
  Register(before);
  const qint32 steps = CountWrites([] { ServerRemoveFromList("Gone"); });
  // Guarantees the replay loop runs at least once.
  ASSERT_GT(steps, 0);
  // Matches the original entry of the same name; a copy cut short by the
  // refusal may lack values (a key cleared for it, all of them) but never
  // carries another server's.
  auto fromOriginal = [&](const StoredServerEntry& e, bool complete) {
    // A partial copy may be an entry with every field empty.
    if (!complete && e == StoredServerEntry{}) return true;
    for (const StoredServerEntry& o : before) {
      if (o.Name != e.Name) continue;
      // A password matches if it is the same stored value, or a protected value that opens to the
      // original plain one.
      const bool pwdOk = e.Pwd == o.Pwd || (IsProtectedString(e.Pwd) && !IsProtectedString(o.Pwd) &&
                                            Clear(e.Pwd) == o.Pwd);
      if (complete) return pwdOk && e.SQLAuth == o.SQLAuth && e.LoginName == o.LoginName && e.MRUDb == o.MRUDb &&
                           e.Version == o.Version;
      auto part = [](const QString& got, const QString& want) { return got.isEmpty() || got == want; };
      // SQLAuth 0 and empty strings count as values not yet written.
      return (pwdOk || e.Pwd.isEmpty()) && (e.SQLAuth == 0 || e.SQLAuth == o.SQLAuth) &&
             part(e.LoginName, o.LoginName) && part(e.MRUDb, o.MRUDb) && part(e.Version, o.Version);
    }
    // No original has this name, so the entry came from nowhere.
    return false;
  };
  for (qint32 at = 0; at < steps; ++at) {
    ResetTestHome();
    RegistryStoreProblem();
    Register(before);
    errors.clear();
    BreakStoreAt(at);
    // The last step only clears the key past the new end: the list is whole by then.
    const bool last = at == steps - 1;
    EXPECT_EQ(ServerRemoveFromList("Gone"), last ? ServerRemoval::Removed : ServerRemoval::Failed)
        << "break at " << at;
    Restore();
    const QVector<StoredServerEntry> after = StoredList();
    for (const StoredServerEntry& o : before) {
      if (o.Name == "Gone") continue;
      bool found = false;
      // Each surviving original must appear complete at least once; extra partial copies are
      // allowed.
      for (const StoredServerEntry& e : after) found = found || (e.Name == o.Name && fromOriginal(e, true));
      EXPECT_TRUE(found) << "break at " << at << ": lost " << o;
    }
    for (const StoredServerEntry& e : after) {
      // A Gone entry left by a refused removal must be unchanged.
      EXPECT_TRUE(e.Name == "Gone" ? e == before[1] : fromOriginal(e, false)) << "break at " << at << ": " << e;
    }
    const auto errs = WriterErrors();
    // A break at the last step still reports Removed with five entries and no writer error.
    if (last) {
      EXPECT_EQ(after.size(), 5);
      EXPECT_TRUE(errs.isEmpty());
      continue;
    }
    ASSERT_EQ(errs.size(), 1) << "break at " << at;
    EXPECT_EQ(errs[0].plngErrNum, kErrServerListWrite);
    // The extra description carries the count before the removal, 6.
    EXPECT_EQ(errs[0].pstrExtraDesc, "llngServerCount = 6");
  }
}

TEST_F(ServerList, CurrentServersFollowWhatThePanelsShow) {
  struct Case {
    const char* remove;  // nullptr: after an addition
    QString source, target;
    QString wantSource, wantTarget;
    bool reset;
  };
  // For example, in the second case B is removed while the source shows B, so both panels fall
  // back to A and are reset.
  const Case cases[] = {
      {"B", "C", "A", "C", "A", false},
      {"B", "B", "C", "A", "A", true},  // the removed one was current: both panels start over
      {"C", "A", "c", "A", "A", true},
      {nullptr, "C", "B", "C", "B", false},
      {nullptr, "", "", "A", "A", false},
      {nullptr, "Unknown", "C", "A", "C", false},
  };
  for (const Case& c : cases) {
    ResetTestHome();
    RegistryStoreProblem();
    Register({Entry("A", "pa"), Entry("B", "pb"), Entry("C", "pc")});
    // Each panel copies its matching list entry and then overwrites name, MRUDb and NumVersion, so
    // the test can see which fields the refresh replaces.
    for (int side = 0; side < 2; ++side) {
      const QString name = side == 0 ? c.source : c.target;
      gt_Serv[side] = ServerRecord();
      for (const ServerRecord& s : gServers) {
        if (s.strName.toUpper() == name.toUpper()) gt_Serv[side] = s;
      }
      // The name is kept as typed, such as "c" in the third case, which still counts as C when
      // case is ignored.
      gt_Serv[side].strName = name;
      gt_Serv[side].MRUDb = "current db";
      gt_Serv[side].NumVersion = 15;
    }
    // An empty name stands for an addition: nothing is removed before the refresh.
    const QString removed = c.remove ? QString(c.remove) : QString();
    if (c.remove) ASSERT_EQ(ServerRemoveFromList(removed), ServerRemoval::Removed);
    ReadServersData();
    RefreshCurrentServers(removed);
    const QString want[2] = {c.wantSource, c.wantTarget};
    const QString before[2] = {c.source, c.target};
    for (int side = 0; side < 2; ++side) {
      const ServerRecord& cur = gt_Serv[side];
      SCOPED_TRACE(std::string(c.remove ? c.remove : "add") + " side " + std::to_string(side));
      EXPECT_EQ(cur.strName, want[side]);
      const ServerRecord* entry = nullptr;
      for (const ServerRecord& s : gServers) {
        if (s.strName == want[side]) entry = &s;
      }
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(cur.RegIndex, entry->RegIndex);  // key numbers move after a removal
      EXPECT_EQ(cur.Password, entry->Password);
      // MRUDb stays "current db" only without a reset and only when the panel still shows the same
      // server, ignoring case. For example, "Unknown" becomes A and so takes db_A.
      const bool kept = !c.reset && before[side].toUpper() == want[side].toUpper();
      EXPECT_EQ(cur.MRUDb, kept ? QString("current db") : entry->MRUDb);
      // NumVersion stays 15 in every case, even when the record is replaced.
      EXPECT_EQ(cur.NumVersion, 15);
    }
    if (c.remove) {
      const PanelServers p = PanelsAfterServerRemoval(removed, c.source, c.target);
      EXPECT_EQ(p.blnResetPanels, c.reset);
      // On a reset both selections are empty; otherwise the names the panels showed are passed
      // back unchanged.
      EXPECT_EQ(p.strSelect[0], c.reset ? QString() : c.source);
      EXPECT_EQ(p.strSelect[1], c.reset ? QString() : c.target);
    }
  }
}

TEST_F(ServerList, RemovingTheLastServerEmptiesBothCurrentRecords) {
  Register({Entry("A", "pa")});
  gt_Serv[0] = gServers[0];
  gt_Serv[1] = gServers[0];
  ASSERT_EQ(ServerRemoveFromList("A"), ServerRemoval::Removed);
  ReadServersData();
  RefreshCurrentServers("A");
  // Removing the only server leaves both current records empty: no name and RegIndex 0.
  EXPECT_EQ(gt_Serv[0].strName, "");
  EXPECT_EQ(gt_Serv[1].RegIndex, 0);
}

struct ProbeCall { QString sql, db; };

TEST_F(ServerList, ConnectionTestQueriesAsTheDatabaseAsks) {
  // Answers are the probe's return values, consumed in order, one per expected call.
  struct Case { QString db; QList<qint32> answers; QList<ProbeCall> calls; bool ok; };
  const QString sys2000 = "SELECT TOP 1 name FROM sysdatabases";
  const QString sys2005 = "SELECT TOP 1 name FROM sys.databases";
  const Case cases[] = {
      {"", {0}, {{sys2000, "master"}}, true},
      {"Master", {-1}, {{sys2000, "Master"}}, false},
      {"Sales", {0}, {{sys2005, "Sales"}}, true},
      // Before 2005: the older catalog in the typed database.
      {"Sales", {-1, 0}, {{sys2005, "Sales"}, {sys2000, "Sales"}}, true},
      // A database that is not there fails, however well the login works.
      {"NoSuchDb", {-1, -1}, {{sys2005, "NoSuchDb"}, {sys2000, "NoSuchDb"}}, false},
  };
  for (const Case& c : cases) {
    QList<ProbeCall> calls;
    QList<qint32> answers = c.answers;
    bool silentDuring = false;
    ScreenPointer pointerDuring = vbDefault;
    SetServerProbe([&](const ServerRecord& r, qint32 type, const QString& sql, const QString& db) {
      EXPECT_EQ(r.strName, "Srv");
      EXPECT_EQ(type, 1);
      // Records the state during the probe: silent errors on and the hourglass pointer. Both must
      // be reset afterwards.
      silentDuring = gblnSilentErrors;
      pointerDuring = GetScreenPointer();
      calls << ProbeCall{sql, db};
      return answers.takeFirst();
    });
    ServerRecord rec = NewServer("Srv", true, "sa", "pw", c.db);
    EXPECT_EQ(TestServerConnection(rec), c.ok) << c.db.toStdString();
    ASSERT_EQ(calls.size(), c.calls.size()) << c.db.toStdString();
    for (qsizetype i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].sql, c.calls[i].sql);
      EXPECT_EQ(calls[i].db, c.calls[i].db);
    }
    EXPECT_TRUE(silentDuring);
    EXPECT_EQ(pointerDuring, vbHourglass);
    EXPECT_FALSE(gblnSilentErrors);
    EXPECT_EQ(GetScreenPointer(), vbDefault);
  }
  // Failures that return -1 show no message box.
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ServerList, ConnectionTestThatRaisesSaysWhy) {
  struct Case { qint32 number; QString text; };
  // The prompt follows the error number, not the thrown text: both cases throw the same message,
  // but the first expects a different prompt.
  const Case cases[] = {{-2147467259, "SQL Server does not exist or access denied."},
                        {-2147217843, "Login failed for user 'sa'."}};
  for (const Case& c : cases) {
    boxes.clear();
    SetServerProbe([&](const ServerRecord&, qint32, const QString&, const QString&) -> qint32 {
      throw AdoError(c.number, "Login failed for user 'sa'.");
    });
    EXPECT_FALSE(TestServerConnection(NewServer("Srv", false, "", "", "master")));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, c.text);
    EXPECT_EQ(boxes[0].style, vbExclamation);
    EXPECT_EQ(boxes[0].title, "Quorvex");
    // The silent flag is cleared even when the probe throws.
    EXPECT_FALSE(gblnSilentErrors);
  }
}

}  // namespace
