#pragma once
// Start-up of the program; returns the process exit code.
int Main(int argc, char** argv);
