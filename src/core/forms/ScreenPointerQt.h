#pragma once
// Shows the core's screen pointer as the application's override cursor.
void InstallScreenPointerHandler();
