// SPDX-License-Identifier: GPL-3.0-or-later
// SystemSerialPorts() for tk86-cli (tk86_portmapcore): the window's enumeration, from the module
// installed beside the program (TK86_PORTLIST_MODULE, relative to the program's folder), loaded on
// the first look-up of a port by number. Loading Qt SerialPort and the system's device database costs a read
// from a named device more than half a millisecond; most reads never need them.
#include "serial/systemports.h"

#include <climits>
#include <cstdio>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace tk86 {

namespace {

std::string ModulePath() {
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    const std::string self(exe, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/') + 1) + TK86_PORTLIST_MODULE;
}

} // namespace

std::vector<PortMap::Entry> SystemSerialPorts() {
    using List = void (*)(std::vector<PortMap::Entry>*);
    const std::string path = ModulePath();
    void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto list = module ? reinterpret_cast<List>(::dlsym(module, "tk86_system_serial_ports")) : nullptr;
    if (!list) {
        const char* why = ::dlerror();
        std::fprintf(stderr, "tk86-cli: cannot list the serial ports: %s\n", why ? why : "no module path");
        return {};
    }
    std::vector<PortMap::Entry> out;
    list(&out);
    return out;
}

} // namespace tk86
