// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether another program holds a serial device through a lock file (LCK..name, as Qt's serial port
// and other tools write it). The kernel's exclusive mode does not keep root out, the lock file does.
#include <QString>

namespace tk86::cli {

// The process id of a live holder of the device's lock file, or 0.
long LockHolder(const QString& device);

} // namespace tk86::cli
