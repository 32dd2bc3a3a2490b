#pragma once
#include "platform/msgbox/MsgBox.h"

// Shows message boxes with QMessageBox; installed once a QApplication exists.
MsgBoxResult ShowQtMessageBox(const MsgBoxRequest& request);
void InstallQtMsgBoxHandler();
