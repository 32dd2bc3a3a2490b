#include "DriverTestSupport.h"

#include <QFile>

namespace {

TEST_F(DriverTest, Dump) {
  Servers();
  gblnAnalyzeConstraints = true;
  ASSERT_TRUE(Run({0, 1, 2, 3, 4, 5, 6}));
  QFile f("/tmp/driver_report.txt");
  f.open(QIODevice::WriteOnly);
  f.write(gstrReportText.toUtf8());
  f.write("\n-----\n");
  f.write(gstrResultsJson.toUtf8());
  for (const auto& e : errors) f.write(("\nERR " + e.pstrErrDesc + " " + e.pstrProcName + " " + e.pstrExtraDesc).toUtf8());
  for (const auto& b : boxes) f.write(("\nBOX " + b.prompt).toUtf8());
}

}  // namespace
