// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The --link symlink. It is made only where nothing exists, and removed only while it is still the
// symlink this process made, so no file of anyone else is ever replaced or deleted.
#include <string>

namespace tk86::sim {

class DeviceLink {
public:
    DeviceLink() = default;
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;
    ~DeviceLink() { Remove(); }

    bool Make(const std::string& path, const std::string& target, std::string& error);
    void Remove();

private:
    std::string path_;
    std::string target_;
};

} // namespace tk86::sim
