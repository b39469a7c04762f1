// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/portmap.h"

#include "serial/systemports.h"

#include <QtGlobal>
#include <algorithm>
#include <optional>

namespace tk86 {

namespace {

constexpr int kWindowsPorts = 100;

// A system device's description by its path, or by its name on Windows ("COM3").
QString DescriptionOf(const QString& path, const std::vector<PortMap::Entry>& systemPorts) {
    for (const auto& e : systemPorts)
        if (e.path == path || e.path.endsWith('\\' + path) || e.path.endsWith('/' + path))
            return e.description;
    return {};
}

} // namespace

bool NaturalLess(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare by value without overflow: drop leading zeros, then length, then digits.
            qsizetype si = i, sj = j;
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            const QStringView da = QStringView(a).mid(si, ei - si), db = QStringView(b).mid(sj, ej - sj);
            if (da.size() != db.size()) return da.size() < db.size();
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b; // equal by value ("01" and "1"): any fixed order
}

PortMap PortMap::Build(const QString& envPorts, const std::vector<Entry>& systemPorts, bool windows,
                       const QStringList& networkPorts) {
    std::vector<Entry> entries;
    if (!envPorts.isNull()) {
        // Empty entries keep their place, so the numbers of the others stay as written.
        const QStringList parts = envPorts.trimmed().isEmpty() ? QStringList() : envPorts.split(',');
        for (const QString& part : parts) {
            const QString path = part.trimmed();
            entries.push_back({path, path.isEmpty() ? QString() : DescriptionOf(path, systemPorts)});
        }
    } else if (windows) {
        for (int n = 1; n <= kWindowsPorts; ++n) {
            const QString name = QStringLiteral("COM%1").arg(n);
            entries.push_back({name, DescriptionOf(name, systemPorts)});
        }
    } else {
        entries = systemPorts;
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& x, const Entry& y) { return NaturalLess(x.path, y.path); });
    }
    return PortMap(std::move(entries)).With(networkPorts);
}

PortMap PortMap::With(const QStringList& networkPorts) const {
    std::vector<Entry> entries = entries_;
    for (const QString& path : networkPorts)
        if (!path.isEmpty() &&
            std::none_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.path == path; }))
            entries.push_back({path, QString()});
    return PortMap(std::move(entries));
}

namespace {

PortMap BuildForThisSystem() {
    const QString env =
        qEnvironmentVariableIsSet("TK86_PORTS") ? qEnvironmentVariable("TK86_PORTS") : QString();
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    // With the paths given, the system's list would only describe them; enumerating the system's
    // devices costs more than the rest of the load, so the tooltips then name the paths alone.
    return PortMap::Build(env, env.isNull() ? SystemSerialPorts() : std::vector<PortMap::Entry>{}, windows);
}

// The ports of this system, enumerated once (and on a refresh), and the map with the gateways after
// them.
struct ProcessMap {
    std::optional<PortMap> system;
    QStringList network;
    PortMap joined{{}};
};

ProcessMap& Current() {
    static ProcessMap map;
    return map;
}

} // namespace

const PortMap& PortMap::Instance() {
    ProcessMap& m = Current();
    if (!m.system) {
        m.system = BuildForThisSystem();
        m.joined = m.system->With(m.network);
    }
    return m.joined;
}

void PortMap::Refresh() {
    ProcessMap& m = Current();
    m.system = BuildForThisSystem();
    m.joined = m.system->With(m.network);
}

void PortMap::SetNetworkPorts(const QStringList& entries) {
    ProcessMap& m = Current();
    m.network = entries;
    if (m.system) m.joined = m.system->With(m.network);
}

int PortMap::PortOf(const QString& path) const {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!path.isEmpty() && entries_[i].path == path) return static_cast<int>(i) + 1;
    return 0;
}

QString PortMap::Path(int port) const {
    if (port < 1 || port > Count()) return {};
    return entries_[static_cast<std::size_t>(port - 1)].path;
}

QString PortMap::Description(int port) const {
    if (port < 1 || port > Count()) return {};
    return entries_[static_cast<std::size_t>(port - 1)].description;
}

} // namespace tk86
