// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Why a file the user named is not used: what is at its path when that is no regular file, in the
// window's language.
#include "platform/regularfile.h"

#include <QString>

namespace tk86 {

// "目标是命名管道 (FIFO), 不是普通文件"; empty for a regular file, nothing at all, or a path that
// could not be looked at (left to the open, which tells why).
QString NotRegularText(FileKind kind);

} // namespace tk86
