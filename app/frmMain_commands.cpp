// The read, set and restart buttons.
#include "app/frmMain.h"

void frmMain::ConnectCommands() {}
