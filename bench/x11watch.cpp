// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/x11watch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace bench {

namespace {
// An xcb reply is malloc'ed and belongs to the caller, hence free as the deleter. A null reply is
// fine to wrap: unique_ptr then calls no deleter.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Reply<T> Own(T* reply) {
    return Reply<T>(reply, &std::free);
}
} // namespace

// Each early return leaves valid_ false, and Mapped then answers false without asking the server.
// A connection in error is still an object to release, so it stays in connection_ for the
// destructor.
WindowWatch::WindowWatch() {
    if (!std::getenv("DISPLAY")) return;
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) return;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // DISPLAY may name a screen: with ":0.1" screenNumber is 1 and the loop steps once, to the
    // second root.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) return;
    root_ = it.data->root;
    clientList_ = Atom("_NET_CLIENT_LIST");
    wmPid_ = Atom("_NET_WM_PID");
    netName_ = Atom("_NET_WM_NAME");
    utf8_ = Atom("UTF8_STRING");
    auto list = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    // A property that does not exist still gets a reply, with type None, so the type check is what
    // shows that the list is kept.
    valid_ = list && list->type == XCB_ATOM_WINDOW;
}

WindowWatch::~WindowWatch() {
    if (connection_) xcb_disconnect(connection_);
}

unsigned WindowWatch::Atom(const char* name) {
    auto reply = Own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : 0;
}

bool WindowWatch::Mapped(pid_t pid, const QString& title) {
    if (!valid_) return false;
    // Read afresh on each call, since windows come and go. The length counts 32-bit units: up to
    // 4096 windows.
    auto list = Own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 4096),
        nullptr));
    if (!list) return false;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The length is in bytes and a window id takes four: 12 bytes are 3 windows.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t w = windows[i];
        auto owner = Own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, wmPid_, XCB_ATOM_CARDINAL, 0, 1), nullptr));
        // A window without the property gives an empty value, so the length is checked before the
        // value is read.
        if (!owner || xcb_get_property_value_length(owner.get()) != 4 ||
            *static_cast<const uint32_t*>(xcb_get_property_value(owner.get())) != static_cast<uint32_t>(pid))
            continue;
        auto name = Own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, w, netName_, utf8_, 0, 1024), nullptr));
        // The value has no terminating zero, so its length goes along.
        const QString text =
            name ? QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                                     xcb_get_property_value_length(name.get()))
                 : QString();
        // An empty title matches every window of the process.
        if (!text.contains(title)) continue;
        auto attributes = Own(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr));
        // Being listed is not enough: a window can be in the list and still be unmapped, as when
        // minimised.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) return true;
    }
    return false;
}

} // namespace bench
