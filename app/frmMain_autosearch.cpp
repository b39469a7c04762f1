// The hidden auto-search button and the search's events.
#include "app/frmMain.h"

void frmMain::ConnectAutoSearch() {}

void frmMain::ReleaseAutoSearch() {}
