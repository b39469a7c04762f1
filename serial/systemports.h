// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial devices the system reports, with their descriptions, as the port map numbers them. A
// program links one of two definitions: serial/systemports.cpp asks Qt SerialPort (the window, the
// tools, and the module tk86-cli loads), and tk86-cli's loads that module only when it looks up a
// port by number, so that a read from a device it is given by path loads neither Qt SerialPort nor
// the system's device database.
#include "serial/portmap.h"

#include <vector>

namespace tk86 {

std::vector<PortMap::Entry> SystemSerialPorts();

// Qt SerialPort's enumeration itself (serial/systemports.cpp), under a name of its own: the module
// calls it by that name, so that it never reaches tk86-cli's SystemSerialPorts() (which loads the
// module) where the libraries are shared and the program's definition takes precedence.
std::vector<PortMap::Entry> EnumerateSerialDevices();

} // namespace tk86
