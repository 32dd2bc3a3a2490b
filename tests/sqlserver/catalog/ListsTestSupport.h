#pragma once
// The lists and schema tests run the readers on simulated servers: the shop
// fixture database (plus the list cases of catalog_lists.sql) on servers of
// the version under test. Error reports and message boxes are recorded.
#include <gtest/gtest.h>

#include "standin_ado/StandinTestBase.h"

#include "core/ServerRecord.h"
#include "core/mdlLog.h"
#include "core/mdlMain.h"
#include "core/modSqlConnection.h"
#include "platform/msgbox/MsgBox.h"
#include "sqlserver/ChoiceList.h"
#include "sqlserver/ObjectList.h"
#include "sqlserver/modOwner.h"
#include "sqlserver/modSchema.h"
#include "standin/StandinServer.h"
#include "standin_ado/StandinAdoBackend.h"
#include "support/TestEnv.h"

#include <QList>
#include <QString>
#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A combo as a window would show it.
class FakeChoiceList : public ChoiceList {
 public:
  void SetRows(const QStringList& t, const QList<qint32>& d, qint32 selected) override {
    texts = t;
    data = d;
    while (data.size() < texts.size()) data << 0;
    current = selected;
    ++fills;
  }
  qint32 SelectedData() const override { return current >= 0 ? data.value(current) : -1; }
  void SelectData(qint32 value) override {
    current = data.indexOf(value);
    if (onSelect) onSelect();
  }
  QStringList texts;
  QList<qint32> data;
  qint32 current = -1;
  int fills = 0;
  std::function<void()> onSelect;
};

// A side's object list and the definitions it was asked to show.
class FakeObjectList : public ObjectList {
 public:
  void LoadListView(const QList<TwoStr>& items, qint32 count, bool append, const QString& db) override {
    if (!append) rows.clear();
    for (qint32 i = 0; i < count; ++i) rows << (append ? db + u'.' + items[i].Str1 : items[i].Str1);
    entries = items.mid(0, count);
    ++loads;
  }
  void ShowDefinition(ServerRecord&, qint32 type, const QString&, qint32 row, qint32 side, bool) override {
    shown << QStringLiteral("%1/%2/%3").arg(type).arg(row).arg(side);
  }
  QStringList rows;
  QList<TwoStr> entries;
  QStringList shown;
  int loads = 0;
};

inline QString ListsFixture(const QString& file) { return QStringLiteral(QVX_STANDIN_FIXTURES) + u'/' + file; }

class ListsTest : public StandinTestBase {
 protected:
  void SetUp() override {
    ResetTestHome();
    ResetRunnerSettings();
    gblnIgnoreSysObjects = true;
    gblnAnalyzeConstraints = false;
    gblnShowOwners = true;
    ResetSchemaFilter(0);
    ResetSchemaFilter(1);
    StartRecordingOnStandin();
  }

  void TearDown() override {
    StopRecordingOnStandin();
    ResetSchemaFilter(0);
    ResetSchemaFilter(1);
  }

  // A server of that version holding the database "Shop" (the shop fixture
  // and, with lists, the list cases), and its record as the program keeps it.
  ServerRecord Server(const QString& version, bool lists = true, const QString& name = QStringLiteral("SRC")) {
    srv = StandinServer::create(name, version);
    srv->createDatabase(QStringLiteral("Shop"));
    srv->runScriptFile(QStringLiteral("Shop"), ListsFixture(QStringLiteral("shop_source.sql")));
    if (lists) srv->runScriptFile(QStringLiteral("Shop"), ListsFixture(QStringLiteral("catalog_lists.sql")));
    srv->resetCounters();
    ServerRecord r;
    r.strName = name;
    r.Version = version;
    r.NumVersion = version.section(u'.', 0, 0).toInt();
    return r;
  }

  std::shared_ptr<StandinServer> srv;
};
