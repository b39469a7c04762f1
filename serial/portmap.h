// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which device a port number names. Built once per process: from TK86_PORTS (comma-separated device
// paths, port n is the n-th; the system's devices are then not enumerated, so these entries carry no
// description), else COMn on Windows, else the serial devices the system reports, in natural order
// of their paths. The gateways the user added (tcp://HOST:PORT entries) follow, each once.
#include <QString>
#include <QStringList>
#include <vector>

namespace tk86 {

class PortMap {
public:
    struct Entry {
        QString path;
        QString description;
    };

    // The process's map, built on first use.
    static const PortMap& Instance();
    // Builds the process's map again, for devices plugged in (or TK86_PORTS changed) since.
    static void Refresh();
    // The gateways the user added, after the other ports of the process's map. The system's devices
    // are not enumerated again for them.
    static void SetNetworkPorts(const QStringList& entries);

    explicit PortMap(std::vector<Entry> entries) : entries_(std::move(entries)) {}
    // The map for the given TK86_PORTS value (null: not set) and the devices the system reports.
    // networkPorts: the gateways added, after the other ports; one that is among them already keeps its
    // place there.
    static PortMap Build(const QString& envPorts, const std::vector<Entry>& systemPorts, bool windows,
                         const QStringList& networkPorts = {});

    int Count() const { return static_cast<int>(entries_.size()); }
    // Empty for a port number the map does not reach (or an empty TK86_PORTS entry).
    QString Path(int port) const;
    QString Description(int port) const;
    // The port number of a device path, 0 when the map has none.
    int PortOf(const QString& path) const;

private:
    // This map with the gateways that it does not list yet after its entries.
    PortMap With(const QStringList& networkPorts) const;

    std::vector<Entry> entries_;
};

// "ttyS2" before "ttyS10": runs of digits compare by value.
bool NaturalLess(const QString& a, const QString& b);

} // namespace tk86
