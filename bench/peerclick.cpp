// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded into a Qt 5 peer program with LD_PRELOAD: when the program enters its event loop, clicks
// the button whose objectName is in TK86_PEER_CLICK, as a user would, then runs the loop as usual.
// No Qt headers: the peer's Qt is another major version than ours, so the few calls go by their
// exported names and the Qt 5 data layouts of QString and QList.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// A by-value Qt 5 QString or QList: one pointer to shared data. The user-provided destructor makes
// the calls below return it through a hidden pointer, as they do in Qt.
struct Handle {
    void* d = nullptr;
    ~Handle() {}
};

struct ArrayHeader { // QArrayData
    int ref;
    int size;
    std::uint32_t alloc;
    std::ptrdiff_t offset;
};

struct ListHeader { // QListData::Data
    int ref;
    int alloc, begin, end;
    void* array[1];
};

template <typename F> F Sym(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

bool NameIs(const Handle& s, const char* wanted) {
    const auto* h = static_cast<const ArrayHeader*>(s.d);
    const auto* text = reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(h) + h->offset);
    const std::size_t n = std::strlen(wanted);
    if (static_cast<std::size_t>(h->size) != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (text[i] != static_cast<unsigned char>(wanted[i])) return false;
    return true;
}

void ClickNamed(const char* name) {
    auto allWidgets = Sym<Handle (*)()>("_ZN12QApplication10allWidgetsEv");
    auto objectName = Sym<Handle (*)(const void*)>("_ZNK7QObject10objectNameEv");
    auto click = Sym<void (*)(void*)>("_ZN15QAbstractButton5clickEv");
    auto disposeList = Sym<void (*)(void*)>("_ZN9QListData7disposeEPNS_4DataE");
    if (!allWidgets || !objectName || !click) return;
    Handle list = allWidgets();
    auto* l = static_cast<ListHeader*>(list.d);
    void* button = nullptr;
    for (int i = l->begin; i < l->end && !button; ++i) {
        Handle n = objectName(l->array[i]);
        if (NameIs(n, name)) button = l->array[i];
        // the name is shared with the widget: nothing of ours to free
    }
    if (disposeList && l->ref == 1) disposeList(l);
    if (button) click(button);
}

} // namespace

extern "C" int _ZN12QApplication4execEv() {
    using Exec = int (*)();
    static const Exec real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "_ZN12QApplication4execEv"));
    if (const char* name = std::getenv("TK86_PEER_CLICK")) ClickNamed(name);
    return real ? real() : 1;
}
