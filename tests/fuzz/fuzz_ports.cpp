// SPDX-License-Identifier: GPL-3.0-or-later
// TK86_PORTS as any text, through the port map the window and tk86-cli share: port n is the n-th
// comma-separated entry with its blanks trimmed (an empty entry keeps its number and names no
// device), a value of blanks only lists none, no port beyond the list names a device, and a device's
// port is the first entry that names it.
#include "serial/portmap.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (value.isNull()) value = QStringLiteral(""); // set, but empty
    Check(!value.isNull());
    const std::vector<tk86::PortMap::Entry> system{
        {QStringLiteral("/dev/ttyS0"), QStringLiteral("a system port")}};
    const tk86::PortMap map = tk86::PortMap::Build(value, system, false);
    QStringList entries;
    if (!value.trimmed().isEmpty())
        for (const QString& part : value.split(QLatin1Char(',')))
            entries << part.trimmed();
    Check(map.Count() == entries.size());
    for (int n = 1; n <= map.Count(); ++n) {
        Check(map.Path(n) == entries[n - 1]);
        if (!entries[n - 1].isEmpty())
            Check(map.PortOf(entries[n - 1]) == entries.indexOf(entries[n - 1]) + 1);
    }
    Check(map.Path(0).isEmpty() && map.Path(map.Count() + 1).isEmpty() && map.Path(-1).isEmpty());
    // The system's own ports are never in a map that TK86_PORTS gives.
    if (!entries.contains(QStringLiteral("/dev/ttyS0"))) Check(map.PortOf(QStringLiteral("/dev/ttyS0")) == 0);
    return 0;
}
