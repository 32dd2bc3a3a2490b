#include <gtest/gtest.h>
#include <QDebug>
#include "standin/StandinServer.h"
TEST(Explore, Dump) {
  auto srv = StandinServer::create("SRC", "9.00.3042.00");
  srv->createDatabase("ShopSource");
  srv->runScriptFile("ShopSource", QStringLiteral(QVX_STANDIN_FIXTURES "/shop_source.sql"));
  auto s = srv->connect("ShopSource");
  const char* q = getenv("Q");
  auto r = s->execute(QString::fromUtf8(q ? q : "SELECT name, id, xtype FROM sysobjects"));
  for (auto& set : r.sets) {
    QStringList h; for (auto& c : set.columns) h << c.name + ":" + c.typeName;
    qDebug().noquote() << h.join(" | ");
    for (auto& row : set.rows) { QStringList v; for (auto& x : row) v << (x.isNull() ? "NULL" : x.toString()); qDebug().noquote() << v.join(" | "); }
  }
  qDebug() << "affected" << r.rowsAffected;
}
