// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/filetexts.h"

#include <QCoreApplication>

namespace tk86 {
namespace {

// Looks up the message for a kind of file in a table and translates it at each call, in the
// language then in use.
struct KindText {
    FileKind kind;
    const char* text;
};
// The macro only marks a text for translation; its context must match the one passed to translate.
constexpr KindText KindTexts[] = {
    {FileKind::Folder, QT_TRANSLATE_NOOP("frmMain", "目标是文件夹, 不是普通文件")},
    {FileKind::NamedPipe, QT_TRANSLATE_NOOP("frmMain", "目标是命名管道 (FIFO), 不是普通文件")},
    {FileKind::Device, QT_TRANSLATE_NOOP("frmMain", "目标是设备, 不是普通文件")},
    {FileKind::Socket, QT_TRANSLATE_NOOP("frmMain", "目标是套接字, 不是普通文件")},
    {FileKind::DanglingLink, QT_TRANSLATE_NOOP("frmMain", "目标是指向不存在之处的符号链接")},
};

} // namespace

QString NotRegularText(FileKind kind) {
    for (const KindText& t : KindTexts)
        if (t.kind == kind) return QCoreApplication::translate("frmMain", t.text);
    return {};
}

} // namespace tk86
