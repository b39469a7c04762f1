// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows of the X server in DISPLAY as its window manager lists them (_NET_CLIENT_LIST): when a
// program's window is mapped as a user sees it, managed by the window manager and viewable.
#include <QString>
#include <sys/types.h>

struct xcb_connection_t;

namespace bench {

class WindowWatch {
public:
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    // False without an X server (DISPLAY unset or unreachable) or a window manager that keeps the list.
    bool Valid() const { return valid_; }
    // True when a window of process pid whose title holds title is in the window manager's list and
    // viewable now.
    bool Mapped(pid_t pid, const QString& title);

private:
    unsigned Atom(const char* name);

    xcb_connection_t* connection_ = nullptr;
    unsigned root_ = 0;
    unsigned clientList_ = 0, wmPid_ = 0, netName_ = 0, utf8_ = 0;
    bool valid_ = false;
};

} // namespace bench
