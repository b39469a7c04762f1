// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A record the logger wrote, read back for the chart: `time,CH1,CH2,CH3,CH4,device_temp`, or with a
// `station` column after the time, either one with a `limits` column at the end. Qt Core only.
//
// The file is outside input: anything that is not a row of such a record is left out and counted,
// never guessed at. A last line without its line end was cut off while being written (its last
// value may be cut short, "25.3" to "25") and is left out too. A file that is no record at all (no
// such header), or that cannot be read, is refused with nothing read.
#include "app/logger/csvlog.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tk86::logger {

struct RecordRow {
    qint64 ms = 0;                                     // time, ms since the epoch
    std::optional<int> station;                        // when the record names stations
    std::array<std::optional<int>, ValueCount> tenths; // empty: a fault or a missed reply
};

// How much is read at most: a month at one row a second, and the bytes such a month takes with
// room to spare. More is cut back to the first rows.
inline constexpr std::size_t MaxRecordRows = 31u * 86400u;
inline constexpr qint64 MaxRecordBytes = qint64{256} << 20;

enum class Refusal {
    None,
    Unreadable, // the system's reason is in Record::error
    NotAFile,   // a folder, a device, a pipe: nothing is read from it
    NotARecord, // no logger header on the first line
};

struct Record {
    Refusal refused = Refusal::None;
    QString error;
    bool hasStation = false;
    std::vector<RecordRow> rows; // in time order
    int badRows = 0;             // lines that are no row of the record, left out
    bool cutLine = false;        // the last line had no line end: left out
    bool tooLong = false;        // more than MaxRecordRows rows or MaxRecordBytes bytes: the rest left out
};

// "2026-06-01T12:00:00.042+02:00" (or "...Z", with or without the fraction) to ms since the epoch;
// years 1970 to 2261, those the system clock holds.
std::optional<qint64> ParseIsoTime(std::string_view text);

// The record in text; maxRows caps the rows read.
Record ParseRecord(QByteArrayView text, std::size_t maxRows = MaxRecordRows);
// The record in the file at path.
Record ReadRecord(const QString& path);

// The stations a record's rows name, in ascending order (empty when it names none).
std::vector<int> RecordStations(const Record& record);

} // namespace tk86::logger
