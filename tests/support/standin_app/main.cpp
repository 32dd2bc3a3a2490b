// The program as a test build: the SQL Server stand-in answers its
// connections when QVX_STANDIN_SETUP names a setup file.
#include "app/Main.h"
#include "standin_ado/StandinSetup.h"

int main(int argc, char** argv) {
  if (!InstallStandinFromEnvironment()) return 70;
  return Main(argc, argv);
}
