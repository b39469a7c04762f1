// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/output.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <ctime>

namespace tk86::cli {
namespace {

// Renders records as text, JSON or CSV and returns the strings; printing is left to the caller.
// FormatRecord keeps no state, while RowWriter remembers whether the CSV header is out and
// StationWriter counts its records to place the JSON brackets and commas. One writer must
// therefore serve a whole stream, with Finish called once after the last Add.
QString JsonObject(const Record& r) {
    QJsonObject o, reasons;
    for (const Value& v : r) {
        // QJsonObject sorts its keys and holds one value per name: the record's order is lost, and
        // a repeated name keeps the last value.
        o.insert(v.name, v.json);
        if (!v.reason.isEmpty()) reasons.insert(v.name, v.reason);
    }
    if (!reasons.isEmpty()) o.insert(QStringLiteral("reasons"), reasons);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QString Json(const Record& r) {
    return JsonObject(r) + '\n';
}

QString CsvLine(const Record& r, bool header) {
    QStringList cells;
    for (const Value& v : r)
        cells << CsvCell(header ? v.name : v.csv);
    return cells.join(',') + '\n';
}

} // namespace

QString CsvCell(const QString& s) {
    // Other text goes out bare. A quote inside is doubled before the cell is wrapped: a"b becomes
    // "a""b".
    if (!s.contains(',') && !s.contains('"') && !s.contains('\n') && !s.contains('\r')) return s;
    QString q = s;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

QString FormatRecord(Format f, const Record& r) {
    switch (f) {
    case Format::Text: {
        QString out;
        for (const Value& v : r)
            out += v.name + ' ' + v.text + '\n';
        return out;
    }
    case Format::Json:
        return Json(r);
    case Format::Csv:
        return CsvLine(r, true) + CsvLine(r, false);
    }
    return {};
}

QString RowWriter::Row(const Record& r) {
    switch (format_) {
    case Format::Text: {
        QStringList parts;
        for (const Value& v : r)
            parts << v.name + ' ' + v.text;
        return parts.join(' ') + '\n';
    }
    case Format::Json:
        return Json(r);
    case Format::Csv: {
        QString out;
        // The header takes its names from the first row alone, so later rows must bring the same
        // fields in the same order.
        if (!headerDone_) out = CsvLine(r, true);
        headerDone_ = true;
        return out + CsvLine(r, false);
    }
    }
    return {};
}

} // namespace tk86::cli

namespace tk86::cli {

QString StationWriter::Add(int station, const Record& r, const QString& outcome) {
    Record all{Number(QStringLiteral("station"), station)};
    all.insert(all.end(), r.begin(), r.end());
    all.push_back(Plain(QStringLiteral("outcome"), outcome));
    ++added_;
    switch (format_) {
    case Format::Text:
        return FormatRecord(format_, all);
    case Format::Json:
        // The separator goes before each object, since no call knows whether it is the last; the
        // line break after the final object comes from Finish.
        return (added_ == 1 ? QStringLiteral("[\n") : QStringLiteral(",\n")) + JsonObject(all);
    case Format::Csv:
        return rows_.Row(all);
    }
    return {};
}

QString StationWriter::Finish() const {
    if (format_ != Format::Json) return {};
    // With nothing added the opening bracket was never written, so the empty array is given whole.
    return added_ == 0 ? QStringLiteral("[]\n") : QStringLiteral("\n]\n");
}

} // namespace tk86::cli
