#pragma once
// A fresh stand-in server with one database "Db" and a session in it.
#include <gtest/gtest.h>

#include <initializer_list>

#include "ShopServers.h"

class OneDatabaseTest : public ::testing::Test {
protected:
  // A new server of that name and version in place of any other.
  void Open(const QString& name, const QString& version = QStringLiteral("10.50.1600.1")) {
    session.reset();
    StandinServer::removeAll();
    server = StandinServer::create(name, version);
    server->createDatabase(QStringLiteral("Db"));
    session = server->connect(QStringLiteral("Db"));
  }
  void TearDown() override {
    session.reset();
    StandinServer::removeAll();
  }

  // The error a statement fails with, "number message"; "" when it ran.
  QString failure(const QString& sql, const QVariantList& params = {}, const QStringList& types = {}) {
    try {
      session->execute(sql, params, types);
    } catch (const StandinError& e) {
      return QStringLiteral("%1 %2").arg(e.number()).arg(e.message());
    }
    return QString();
  }

  // Every message of a failing statement in the order the client gets them,
  // "number message" joined by " || "; "" when it ran.
  QString messages(const QString& sql) {
    try {
      session->execute(sql);
    } catch (const StandinError& e) {
      QStringList all{QStringLiteral("%1 %2").arg(e.number()).arg(e.message())};
      for (const StandinError& f : e.following()) all << QStringLiteral("%1 %2").arg(f.number()).arg(f.message());
      return all.join(QStringLiteral(" || "));
    }
    return QString();
  }

  // Every result set's rows, "|" between cells, ";" between rows and sets; or
  // "error N" (withFollowing: then the numbers of the errors after it).
  QString answer(const QString& batch, bool withFollowing = false) {
    return BatchAnswer(*session, batch, withFollowing);
  }

  // A table of batches and the answer() each must give.
  struct Answered {
    const char* batch;
    const char* answer;
  };
  void expectAnswers(std::initializer_list<Answered> cases) {
    for (const Answered& c : cases)
      EXPECT_EQ(answer(QString::fromUtf8(c.batch)), QString::fromUtf8(c.answer)) << c.batch;
  }

  // INFORMATION_SCHEMA.<view>'s columns as "name type", character types with
  // their size: "name nvarchar(128)".
  QString viewColumns(const QString& view) {
    QStringList out;
    const QString sql = QStringLiteral("SELECT * FROM INFORMATION_SCHEMA.%1 WHERE 1 = 0").arg(view);
    for (const StandinColumn& c : session->execute(sql).sets.value(0).columns) {
      static const QStringList sized = {"char", "varchar", "nchar", "nvarchar"};
      out << (sized.contains(c.typeName) ? QStringLiteral("%1 %2(%3)").arg(c.name, c.typeName).arg(c.size)
                                         : QStringLiteral("%1 %2").arg(c.name, c.typeName));
    }
    return out.join(QStringLiteral(", "));
  }

  std::shared_ptr<StandinServer> server;
  std::unique_ptr<StandinSession> session;
};
