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

// The records of a command given several stations, one per station as each is done, with the
// station first and its outcome last ("ok", or what its worst request came to):
//   text: "station N", the record's lines, "outcome ..."
//   json: one array, one object per station, an element per line
//   csv:  a header line "station,...,outcome", then a line per station
class StationWriter {
public:
    explicit StationWriter(Format f) : format_(f), rows_(f) {}
    QString Add(int station, const Record& r, const QString& outcome);
    // What ends the output (the JSON array's close).
    QString Finish() const;

private:
    Format format_;
    RowWriter rows_;
    int added_ = 0;
};

// One CSV cell, quoted when it holds a comma, a quote or a line break.
QString CsvCell(const QString& s);

} // namespace tk86::cli
