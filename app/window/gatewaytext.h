// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's words for a port that reaches its module through a gateway: the port, its address
// and how its connection stands, in place of the line settings, which the gateway holds. Pure text.
#include "serial/portlinks.h"

#include <QString>

namespace tk86 {

// "COM3 (tcp://127.0.0.1:5020) 网关 已打开", "... 网关 连接被拒绝", ...
QString GatewayStatusText(int port, const QString& path, LinkState state);
// Why the port panel's rate, stop bits and parity do not apply, for the status bar's tooltip.
QString GatewayLineNote();

} // namespace tk86
