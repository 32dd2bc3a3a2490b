// Test entry point: a temporary HOME (the real one is never touched), the
// offscreen platform when none is set, and a QApplication for widget tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

void SetTestHomeForProcess(const QString& home);

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qvx-test-home-XXXXXX"));
  if (!home.isValid()) return 99;
  const QByteArray h = home.path().toUtf8();
  setenv("HOME", h.constData(), 1);
  setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
  setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
  setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  SetTestHomeForProcess(home.path());
  setenv("LC_CTYPE", "C.UTF-8", 0);

  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
