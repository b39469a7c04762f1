// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The checks around the settings file, made before QSettings touches it: QSettings opens and reads
// the whole file while it is constructed, so a named pipe there would hang the start, a device node
// would be read without end, and a save through a symlink would replace the node it leads to.
#include <QString>

namespace tk86 {

// Empty when the file at path may be read and written: absent (nothing there, or a folder on the
// way that is missing or not a folder), or a regular file once symlinks are followed. Otherwise
// why not, as a sentence fit for standard error. Never opens the path.
QString SettingsFileRefusal(const QString& path);

// Why a save to path failed, as far as the file system tells: the first part of the path that is
// not a folder, or the folder or file that may not be written.
QString SaveFailureReason(const QString& path);

// Prints line and a line break on standard error, the first time this process is given that line.
void ReportOnce(const QString& line);

} // namespace tk86
