// The save dialog: the proposed name, the name checks, the overwrite question
// (also for a name that differs only in letter case) and what reaches the store.
#include "compare/forms/FormsTestSupport.h"

#include "automation/forms/frmSaveComparison.h"
#include "automation/modSavedProcess.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListView>

namespace {

class SaveComparisonTest : public FormsTest {
 protected:
  static SavedProcess Selective() {
    SavedProcess d;
    d.CompType = 1;
    d.CompSubType = 30;
    d.CompSubSubType = 30;
    d.EncObjTypes = QStringLiteral("0,1,0,0,0,0,0,0");
    d.CompMethod = -1;
    d.ServerName1 = QStringLiteral("S1");
    d.DbName1 = QStringLiteral("A");
    d.ServerName2 = QStringLiteral("S2");
    d.DbName2 = QStringLiteral("B");
    d.SelCompCountSource = 2;
    d.SelCompCountTarget = 1;
    d.SourceObjects = {QStringLiteral("p1"), QStringLiteral("p2")};
    d.TargetObjects = {QStringLiteral("p1")};
    return d;
  }

  // Opens the dialog, types the names one OK after another (each answer
  // given to any question the OK raises), and returns the out arguments.
  struct Outcome {
    bool saved = false;
    QString name;
    QString proposed;
    QStringList listed;
    bool open = false;  // still open after the last OK
  };
  Outcome Save(const SavedProcess& d, const QStringList& typed, MsgBoxResult answer = vbYes,
               std::function<void(QWidget*)> before = nullptr) {
    Outcome out;
    onBox = [answer](const MsgBoxRequest& r) { return r.buttons() == vbYesNo ? answer : r.defaultAnswer(); };
    WhenShown("frmSaveComparison", [&](QWidget* w) {
      auto* name = Child<QLineEdit>(w, "txtProcessName");
      out.proposed = name->text();
      EXPECT_EQ(name->selectedText(), out.proposed);
      const QAbstractItemModel* m = Child<QListView>(w, "lstServers")->model();
      for (int r = 0; r < m->rowCount(); ++r) out.listed << m->index(r, 0).data().toString();
      if (before) before(w);
      for (const QString& t : typed) {
        name->setText(t);
        Click(w, "cmdOK");
      }
      out.open = w->isVisible();
      if (out.open) Click(w, "cmdCancel");
    });
    frmSaveComparison form;
    form.ShowUp(d, out.saved, out.name);
    return out;
  }
};

TEST_F(SaveComparisonTest, ProposedNameNamesServersOnlyWhenTheyDiffer) {
  const struct {
    const char* server2;
    qint32 compType;
    const char* table;
    const char* proposed;
  } cases[] = {
      {"S2", 1, "", "Structure - S1.A vs S2.B"},
      {"S1", 1, "", "Structure - A vs B"},
      {"s1", 1, "", "Structure - S1.A vs s1.B"},
      {"S1", 0, "Orders", "Data - A.Orders vs B.Orders"},
      {"S1", 0, "", "Data - A vs B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.proposed);
    SavedProcess d = Selective();
    d.ServerName2 = QString::fromLatin1(c.server2);
    d.CompType = c.compType;
    d.TableName1 = d.TableName2 = QString::fromLatin1(c.table);
    EXPECT_EQ(Save(d, {}).proposed, QString::fromLatin1(c.proposed));
  }
}

TEST_F(SaveComparisonTest, SavesTheDefinitionWithTheTickedOptions) {
  SavedProcess d = Selective();
  d.CSVWrapInQuot = true;
  d.Print = false;
  d.ExportFilePath = QStringLiteral("/tmp/ignored.html");
  const Outcome out = Save(d, {QStringLiteral("  Nightly procs  ")}, vbYes, [](QWidget* w) {
    Child<QCheckBox>(w, "optPrint")->setChecked(true);
    Child<QCheckBox>(w, "chkAutoClose")->setChecked(true);
    SaveShot(w, "frmSaveComparison");
  });
  EXPECT_TRUE(out.saved);
  EXPECT_EQ(out.name, "Nightly procs");
  EXPECT_FALSE(out.open);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt,
            "Comparison process saved successfully.\r\n\r\nIf you want to include automatic exporting in your saved "
            "comparison process, please export the results now. The program will add exporting info to saved "
            "comparison process.");
  EXPECT_EQ(boxes[0].title, "Quorvex");

  SavedProcess stored;
  GetSavedProcessDetails("Nightly procs", stored);
  EXPECT_EQ(stored.Id, 1);
  EXPECT_EQ(stored.CompSubType, 30);
  EXPECT_EQ(stored.EncObjTypes, "0,1,0,0,0,0,0,0");
  EXPECT_EQ(stored.SourceObjects, QStringList({"p1", "p2"}));
  EXPECT_EQ(stored.TargetObjects, QStringList({"p1"}));
  EXPECT_TRUE(stored.Print);
  EXPECT_TRUE(stored.AutoClose);
  EXPECT_TRUE(stored.CSVWrapInQuot);
  EXPECT_TRUE(stored.ExportFilePath.isEmpty());
  EXPECT_EQ(stored.ExportType, 0);
}

TEST_F(SaveComparisonTest, NamesWithoutTextOrWithBracketsAreRefused) {
  const struct {
    const char* typed;
    const char* message;
  } cases[] = {
      {"   ", "Please enter a name for comparison process."},
      {"a[1", "Invalid character(s) in comparison process' name.\r\n\r\nSquare brackets - [ ] - are not allowed."},
      {"x]", "Invalid character(s) in comparison process' name.\r\n\r\nSquare brackets - [ ] - are not allowed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.clear();
    const Outcome out = Save(Selective(), {QString::fromLatin1(c.typed)});
    EXPECT_TRUE(out.open);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].prompt, QString::fromLatin1(c.message));
    EXPECT_FALSE(out.saved);
    // Cancelled after the refusal: the last trimmed name tried comes back.
    EXPECT_EQ(out.name, QString::fromLatin1(c.typed).trimmed());
  }
  // A name that could never be found again is refused as well.
  boxes.clear();
  const Outcome nul = Save(Selective(), {QStringLiteral("a") + QChar(0) + QStringLiteral("b")});
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].prompt, QStringLiteral("Invalid character(s) in comparison process' name.\r\n\r\n"
                                            "It holds a character that cannot be stored."));
  EXPECT_FALSE(nul.saved);
  EXPECT_EQ(GetSavedProcessCount(), 0);
  // Other punctuation is fine, and with nothing saved yet nobody is asked.
  boxes.clear();
  EXPECT_TRUE(Save(Selective(), {QStringLiteral("p1 vs p2 (daily) - #3")}).saved);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].buttons(), vbOKOnly);
}

// The store finds a comparison letter case aside, so "nightly" would replace
// "Nightly": the dialog asks first, and a Yes keeps the comparison's id.
TEST_F(SaveComparisonTest, NameDifferingOnlyInCaseAsksBeforeOverwriting) {
  ASSERT_TRUE(SaveComparisonProcess("Other", Selective()));
  ASSERT_TRUE(SaveComparisonProcess("Nightly", Selective()));
  const qint32 id = GetSavedProcessIdByName("Nightly");
  SavedProcess changed = Selective();
  changed.DbName2 = QStringLiteral("C");

  for (const char* typed : {"nightly", "Nightly"}) {
    SCOPED_TRACE(typed);
    boxes.clear();
    const Outcome no = Save(changed, {QString::fromLatin1(typed)}, vbNo);
    EXPECT_EQ(no.listed, QStringList({"Other", "Nightly"}));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].title, "Overwrite Comparison Process");
    EXPECT_EQ(boxes[0].prompt,
              "Comparison process with name Nightly already exists.\r\n\r\nDo you want to overwrite it?");
    EXPECT_EQ(boxes[0].style, vbYesNo | vbQuestion);
    EXPECT_TRUE(no.open);
    EXPECT_FALSE(no.saved);
    SavedProcess kept;
    GetSavedProcessDetails("Nightly", kept);
    EXPECT_EQ(kept.DbName2, "B");
  }

  const Outcome yes = Save(changed, {QStringLiteral("nightly")}, vbYes);
  EXPECT_TRUE(yes.saved);
  EXPECT_FALSE(yes.open);
  EXPECT_EQ(LoadSavedProcessNames(), QStringList({"Other", "Nightly"}));
  SavedProcess stored;
  GetSavedProcessDetails("Nightly", stored);
  EXPECT_EQ(stored.DbName2, "C");
  EXPECT_EQ(stored.Id, id);
}

TEST_F(SaveComparisonTest, CancelSavesNothing) {
  const Outcome out = Save(Selective(), {});
  EXPECT_FALSE(out.saved);
  EXPECT_TRUE(out.name.isEmpty());
  EXPECT_EQ(GetSavedProcessCount(), 0);
  EXPECT_TRUE(boxes.isEmpty());
}

}  // namespace
