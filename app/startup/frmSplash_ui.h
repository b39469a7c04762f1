#pragma once
// The generated form of the splash, for code outside app/ (tests) that reaches its controls.
#include "ui_frmSplash.h"
