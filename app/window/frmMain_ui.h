#pragma once
// The generated form of the main window, for code outside app/ (tests) that reaches its controls
// through frmMain::ui.
#include "ui_frmMain.h"
