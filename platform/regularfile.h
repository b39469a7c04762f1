// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files a user names for the program to read or replace (a profile, a saved log, the settings file)
// are used only when they are regular files once symlinks are followed, or, to be written, not there
// yet. Anything else would go wrong: a named pipe blocks a read or write for ever, a device node is
// read without end, and a save that renames a new file into place would put a regular file where a
// pipe or a device node (as root, a real device) was. The checks come before anything is opened.
#include <QByteArray>
#include <QString>
#include <optional>

namespace tk86 {

enum class FileKind {
    Absent,  // nothing there: a save creates it
    Regular, // a regular file, directly or through symlinks
    Folder,
    NamedPipe,
    Device, // a character or block device
    Socket,
    DanglingLink, // a symlink to nothing: a save would create its target
    Unknown,      // the path could not be looked at (the error says why)
};

struct FileCheck {
    FileKind kind = FileKind::Absent;
    bool throughLink = false; // reached through a symlink
    int error = 0;            // errno when kind is Unknown because a look failed
    unsigned mode = 0;        // st_mode of what was found
};

// What is at path, found with lstat() and stat(); never opens it.
FileCheck CheckFile(const QString& path);

// Empty when path may be replaced by a save (Absent or Regular); else why not, as a phrase that
// follows the path: "is a named pipe (FIFO), not a regular file", "leads to a character device, not
// a regular file", "is a symbolic link to nothing".
QString NotRegularReason(const QString& path);

// The largest profile or similar document read whole: far beyond any real one.
inline constexpr qint64 MaxDocumentBytes = 1024 * 1024;

struct DocumentRead {
    std::optional<QByteArray> data;
    QString error; // when data is empty: why, after "cannot read FILE: " ("it is a named pipe
                   // (FIFO), not a regular file", "it is larger than 1 MB, ...", "No such file or
                   // directory")
};
// The whole of a regular file, at most maxBytes. Opened without blocking and checked again once
// open, so that what was swapped in after the check is refused too.
DocumentRead ReadDocument(const QString& path, qint64 maxBytes = MaxDocumentBytes);
// The whole of standard input, at most maxBytes.
DocumentRead ReadStandardInput(qint64 maxBytes = MaxDocumentBytes);

} // namespace tk86
