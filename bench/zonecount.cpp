// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into a measured program with LD_PRELOAD: counts the calls that look up the system's time
// zone file, /etc/localtime, while TZ is unset (tzset, and mktime, which calls it; and a stat of the
// file itself), in the 64-bit counter at the start of the file named in TK86_ZONE_COUNT, which the
// benchmark reads while the program runs. No Qt in it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<std::uint64_t>* Counter() {
    static std::atomic<std::uint64_t>* counter = []() -> std::atomic<std::uint64_t>* {
        const char* path = std::getenv("TK86_ZONE_COUNT");
        if (!path) return nullptr;
        const int fd = ::open(path, O_RDWR | O_CLOEXEC);
        if (fd < 0) return nullptr;
        void* map = ::mmap(nullptr, sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        return map == MAP_FAILED ? nullptr : static_cast<std::atomic<std::uint64_t>*>(map);
    }();
    return counter;
}

void Count() {
    if (std::getenv("TZ")) return; // with TZ set the C library looks at no file
    if (auto* c = Counter()) c->fetch_add(1, std::memory_order_relaxed);
}

template <typename F> F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void tzset() {
    static const auto real = Next<void (*)()>("tzset");
    Count();
    if (real) real();
}

time_t mktime(struct tm* tm) {
    static const auto real = Next<time_t (*)(struct tm*)>("mktime");
    Count();
    return real ? real(tm) : -1;
}

int stat(const char* path, struct stat* st) {
    static const auto real = Next<int (*)(const char*, struct stat*)>("stat");
    if (std::strcmp(path, "/etc/localtime") == 0) Count();
    return real ? real(path, st) : -1;
}

} // extern "C"
