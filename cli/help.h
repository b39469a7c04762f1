// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <QString>

namespace tk86::cli {

// The --help text (also the man page, through help2man).
QString HelpText();
QString VersionText();

} // namespace tk86::cli
