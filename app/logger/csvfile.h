// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's CSV file on disk. Pure C++ over POSIX file calls, no Qt.
// - Only a regular file, a new one or a link to a regular file is opened, and it is opened so that
//   nothing waits or takes a terminal (a named pipe or device put there in a race is then refused).
// - One writer at a time: the file holds an advisory lock (flock) while it is logged into.
// - An existing file is appended to. A last line without its line end (a power cut) is dropped
//   back to the last line end first, NUL bytes included, so a cut row never reads as a whole one;
//   a last line that cannot be one of this log's (another program's file) is kept and ended.
// - Each row goes to the system in one write; a write that fails part-way (a full disk) is undone,
//   so the file holds whole rows only.
// - Before each row the path must still name the open file: deleted, renamed or replaced, the row
//   goes to a file made anew at the path (header again), never to a file the user cannot find.
// - Sync() hands the rows written since the last one to the disk (fdatasync); Close() does too.
// - The optional `limits` column (csvlog.h): a file made or left empty gets it when it is asked for;
//   an existing file keeps its own header's columns, the column when its first line (at most 256
//   bytes) ends in `,limits`, whatever is asked. A file made anew at the path is asked as the first.
// - The `station` column (a log of several stations) is asked for, not taken from the file: an
//   existing log of this tool whose header has it when it is not asked, or lacks it when it is, is
//   refused untouched (OtherHeader), so that no file mixes the two kinds of rows. A first line that
//   is no header of this log (another program's file) is appended to as before.
#include "app/logger/csvlog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace tk86::logger {

// What is wrong with the file, for the window to say in its own words.
enum class CsvFault {
    None,
    System,      // a file call failed; `error` holds its errno
    Folder,      // the path names a folder
    Fifo,        // a named pipe
    Device,      // a device node
    Socket,      // a socket
    Locked,      // another program holds the file's lock: it logs into it
    OtherHeader, // a log of this tool with the other kind of header (with or without `station`)
};

struct CsvResult {
    CsvFault fault = CsvFault::None;
    int error = 0;           // errno, for System
    long holder = 0;         // Locked: the process holding the lock, when the system tells
    std::size_t dropped = 0; // bytes of an unfinished last line (and NULs) dropped from the end
    bool reopened = false;   // the path no longer named the file: a file was opened anew there
    bool ok() const { return fault == CsvFault::None; }
};

// The name of process `pid` ("tk86"), empty when the system does not tell.
std::string LockHolderName(long pid);

class CsvFile {
public:
    CsvFile() = default;
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Opens for appending, creating the file if needed; a new or empty file gets the header, with
    // the limits column when limitsColumn.
    CsvResult Open(const std::string& path, bool limitsColumn = false, bool stationColumn = false);
    // Writes one row in one piece, at the path's file; on failure the file is as before the row. The
    // limits cell goes only to a file with the limits column.
    CsvResult Append(const LogRow& row, std::string_view limits = {});
    // Syncs the rows written since the last sync to the disk.
    CsvResult Sync();
    // Syncs and closes; the lock goes with the file.
    CsvResult Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    // The open file has the limits column.
    bool HasLimitsColumn() const { return limits_; }
    bool HasStationColumn() const { return station_; }
    // How many syncs reached the disk (the benchmark's and the tests' view).
    std::size_t SyncCount() const { return syncs_; }

private:
    CsvResult Write(std::string_view data, off_t start);
    CsvResult MendTail(off_t size, bool& headerWritten);
    CsvResult WriteHeader();
    // The first line without its line end; nullopt when there is no whole one within its limit.
    std::optional<std::string> FirstLine() const;
    void Release();

    int fd_ = -1;
    std::string path_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    bool dirty_ = false;
    bool askLimits_ = false;  // the limits column asked for at Open
    bool askStation_ = false; // the station column asked for at Open
    bool limits_ = false;     // the open file has it
    bool station_ = false;    // the open file has the station column (always as asked)
    std::size_t syncs_ = 0;
};

} // namespace tk86::logger
