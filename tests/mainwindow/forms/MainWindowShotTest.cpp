#include "MainWindowFixture.h"

#include "platform/widgets/SyntaxEditPane.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>

TEST_F(MainWindowTest, ShotOfTheMainWindow) {
  auto w = Open();
  w->sedText(0)->setText("CREATE TABLE dbo.Orders (\r\n  OrderId int NOT NULL,\r\n  OrderDate datetime NULL\r\n)");
  w->sedText(1)->setText("CREATE TABLE dbo.Orders (\r\n  OrderId int NOT NULL\r\n)");
  w->SetStatusText("   Connect to the server (F5)");
  QCoreApplication::processEvents();
  const QString dir = QCoreApplication::applicationDirPath() + "/widget-shots";
  ASSERT_TRUE(QDir().mkpath(dir));
  const QString file = dir + "/main-window.png";
  ASSERT_TRUE(w->grab().save(file));
  EXPECT_TRUE(QFileInfo(file).size() > 0);
}
