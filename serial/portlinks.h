// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the connection of a port that reaches its module over the network stands: the layer that holds
// the connection says so here, and the status bar shows it. One record for the process, by port number.
#include <QObject>
#include <map>

namespace tk86 {

enum class LinkState {
    None,         // not open, or no network port
    Connecting,   // opened: the connection is being made
    Connected,    // the gateway took the connection
    Refused,      // nothing listens at that address and port
    TimedOut,     // no answer to the connection within the connect timeout
    HostNotFound, // the host name resolves to no address
    Dropped,      // the gateway (or the network) ended the connection
    Failed,       // any other network failure
};

// True for the states in which the port is lost: nothing goes out or comes in until it is reopened.
bool IsLinkLost(LinkState state);

class PortLinks : public QObject {
    Q_OBJECT
public:
    LinkState State(int port) const;
    // Records the port's new state; Changed follows when it differs from the one before.
    void Set(int port, LinkState state);

signals:
    void Changed(int port, tk86::LinkState state);

private:
    std::map<int, LinkState> states_;
};

// The process's record.
PortLinks& PortLinkStates();

} // namespace tk86
