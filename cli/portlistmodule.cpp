// SPDX-License-Identifier: GPL-3.0-or-later
// The module tk86-cli loads to list the system's serial devices: the window's own enumeration
// (serial/systemports.cpp), behind one unmangled entry point.
#include "serial/systemports.h"

extern "C" __attribute__((visibility("default"))) void
tk86_system_serial_ports(std::vector<tk86::PortMap::Entry>* out) {
    *out = tk86::EnumerateSerialDevices();
}
