// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three output formats. A record is the fields of one answer (read, set, profile); a row is one
// line of a stream (watch, scan, dry-run frames).
//   text: "name value" per line for a record; "name value name value ..." for a row
//   json: one object per record or row; null values get their reason under "reasons"
//   csv:  a header line with the names, then one line of values each
#include "cli/args.h"
#include "cli/fields.h"

#include <QString>
#include <chrono>
#include <string>
#include <vector>

namespace tk86::cli {

using Record = std::vector<Value>;

QString FormatRecord(Format f, const Record& r);

// A stream of rows: the header (CSV only) comes before the first row.
class RowWriter {
public:
    explicit RowWriter(Format f) : format_(f) {}
    QString Row(const Record& r);

private:
    Format format_;
    bool headerDone_ = false;
};

// One CSV cell, quoted when it holds a comma, a quote or a line break.
QString CsvCell(const QString& s);

// The time of a row as the window's logger writes it: local, with milliseconds and the offset,
// "2026-12-31T13:05:09.042+01:00".
std::string LocalTimeText(std::chrono::system_clock::time_point time);

} // namespace tk86::cli
