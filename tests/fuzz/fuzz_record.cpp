// SPDX-License-Identifier: GPL-3.0-or-later
// A logger record read back from any bytes: the rows come in time order, no more of them than the
// text has lines, and written out again in the logger's own form they read back the same, with
// nothing left out.
#include "app/logger/recordfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tk86::logger;
    const QByteArrayView text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const Record r = ParseRecord(text, 1000);
    if (r.refused != Refusal::None) {
        Check(r.rows.empty());
        return 0;
    }
    Check(r.rows.size() <= static_cast<std::size_t>(text.count('\n')));
    std::string again = r.hasStation ? "time,station,CH1,CH2,CH3,CH4,device_temp\n" : CsvHeader();
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const RecordRow& row = r.rows[i];
        Check(i == 0 || r.rows[i - 1].ms <= row.ms);
        Check(row.station.has_value() == r.hasStation);
        std::string line =
            CsvLine({std::chrono::system_clock::time_point(std::chrono::milliseconds(row.ms)), row.tenths});
        if (row.station) line.insert(line.find(','), "," + std::to_string(*row.station));
        again += line;
    }
    const Record back = ParseRecord(QByteArrayView(again.data(), static_cast<qsizetype>(again.size())), 1000);
    Check(back.refused == Refusal::None && back.badRows == 0 && !back.cutLine && !back.tooLong);
    Check(back.rows.size() == r.rows.size());
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        Check(back.rows[i].ms == r.rows[i].ms && back.rows[i].station == r.rows[i].station &&
              back.rows[i].tenths == r.rows[i].tenths);
    return 0;
}
