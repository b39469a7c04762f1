// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/link.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86::sim {

// Creates the symlink and later removes it if it is unchanged. Make records the path only on
// success, so Remove, which the destructor calls too, does nothing after a failed Make or an
// earlier Remove.
bool DeviceLink::Make(const std::string& path, const std::string& target, std::string& error) {
    // symlink() fails with EEXIST on anything already there, dangling symlinks included.
    if (::symlink(target.c_str(), path.c_str()) != 0) {
        error = errno == EEXIST ? "--link " + path + " already exists; it is not replaced"
                                : "--link " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    target_ = target;
    return true;
}

void DeviceLink::Remove() {
    if (path_.empty()) return;
    struct stat st {};
    char buf[4096];
    if (::lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        const ssize_t n = ::readlink(path_.c_str(), buf, sizeof buf - 1);
        // readlink adds no terminating null, so n sets the length. A link that now points
        // elsewhere stays.
        if (n >= 0 && std::string(buf, static_cast<std::size_t>(n)) == target_) ::unlink(path_.c_str());
    }
    path_.clear();
}

} // namespace tk86::sim
