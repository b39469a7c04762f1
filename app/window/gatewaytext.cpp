// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/gatewaytext.h"

#include <QCoreApplication>
#include <array>
#include <utility>

namespace tk86 {

namespace {

// Translated under the context "StatusText", as the rest of the status bar.
constexpr std::array<std::pair<LinkState, const char*>, 8> LinkWords = {{
    {LinkState::None, QT_TRANSLATE_NOOP("StatusText", "网关 已打开")},
    {LinkState::Connecting, QT_TRANSLATE_NOOP("StatusText", "网关 正在连接")},
    {LinkState::Connected, QT_TRANSLATE_NOOP("StatusText", "网关 已打开")},
    {LinkState::Refused, QT_TRANSLATE_NOOP("StatusText", "网关 连接被拒绝")},
    {LinkState::TimedOut, QT_TRANSLATE_NOOP("StatusText", "网关 连接超时")},
    {LinkState::HostNotFound, QT_TRANSLATE_NOOP("StatusText", "网关 找不到主机")},
    {LinkState::Dropped, QT_TRANSLATE_NOOP("StatusText", "网关 连接已断开")},
    {LinkState::Failed, QT_TRANSLATE_NOOP("StatusText", "网关 连接失败")},
}};

} // namespace

// The port and path go in as they are; only the state's words are looked up in the catalogue, at
// each call, so a change of language shows the next time the text is built. The path is
// substituted last, so a percent sequence inside it is not taken for a placeholder.
QString GatewayStatusText(int port, const QString& path, LinkState state) {
    // Starting from the first entry means a state the table lacks still yields words and never a
    // null pointer.
    const char* words = LinkWords[0].second;
    for (const auto& [s, w] : LinkWords)
        if (s == state) words = w;
    return QStringLiteral("COM%1 (%2) ").arg(port).arg(path) +
           QCoreApplication::translate("StatusText", words);
}

QString GatewayLineNote() {
    return QCoreApplication::translate("StatusText",
                                       "线路参数由网关设定: 这里的波特率、停止位和校验不起作用");
}

} // namespace tk86
