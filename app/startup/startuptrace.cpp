#include "app/startup/startuptrace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tk86 {

void TraceStartup(const char* mark) {
    static const bool on = [] {
        const char* v = std::getenv("TK86_TRACE_STARTUP");
        return v && *v;
    }();
    if (!on) return;
    using namespace std::chrono;
    const double ms = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "tk86-startup %s %.3f\n", mark, ms);
    std::fflush(stderr);
}

} // namespace tk86
