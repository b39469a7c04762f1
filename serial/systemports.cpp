// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/systemports.h"

#include <QSerialPortInfo>

namespace tk86 {

// Pairs the system location of each serial port Qt reports with a text: "USB Serial" by "Maker"
// gives "USB Serial (Maker)", while a description already naming the manufacturer stays unchanged
// and an empty one becomes it.
std::vector<PortMap::Entry> EnumerateSerialDevices() {
    std::vector<PortMap::Entry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QString text = info.description();
        if (!info.manufacturer().isEmpty() && !text.contains(info.manufacturer()))
            text = text.isEmpty() ? info.manufacturer() : text + " (" + info.manufacturer() + ')';
        out.push_back({info.systemLocation(), text});
    }
    return out;
}

std::vector<PortMap::Entry> SystemSerialPorts() {
    return EnumerateSerialDevices();
}

} // namespace tk86
