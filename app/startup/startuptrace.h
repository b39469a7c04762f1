#pragma once
// Opt-in timing marks of the start-up, for the start-up benchmark: with TK86_TRACE_STARTUP set to a
// non-empty value, each mark prints "tk86-startup <mark> <monotonic ms>" on standard error. Without
// it a mark costs one cached test.
namespace tk86 {

void TraceStartup(const char* mark);

} // namespace tk86
