// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/recordfile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86::logger {

namespace {

// Days since 1970-01-01 of a date in the proleptic Gregorian calendar.
qint64 DaysFromCivil(int y, int m, int d) {
    // January and February count as the end of the year before, which puts a leap day last in its
    // year. For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// m must be 1 to 12, since it indexes the table; ParseIsoTime checks the month before it asks.
int DaysInMonth(int y, int m) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : Days[m - 1];
}

// Exactly n digits at text[at]; advances at.
std::optional<int> Digits(std::string_view text, std::size_t& at, int n) {
    if (text.size() < at + static_cast<std::size_t>(n)) return std::nullopt;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = text[at + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    // Moved only on success, so a failed read leaves the caller's position alone.
    at += static_cast<std::size_t>(n);
    return v;
}

// A mismatch leaves at where it was, so a caller can try one character and then another, as the
// zone's sign does.
bool Take(std::string_view text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
}

// The header's columns.
struct Layout {
    bool station = false;
    bool limits = false;
    std::size_t fields = 0;
};

// Strips the header piece by piece, and whatever is left at the end must be nothing or ",limits".
// The optional columns found here fix the field count that ParseRow demands of each row.
std::optional<Layout> HeaderLayout(std::string_view line) {
    if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3); // a byte order mark from an editor
    static constexpr std::string_view Values = "CH1,CH2,CH3,CH4,device_temp";
    Layout l;
    if (line.substr(0, 5) != "time,") return std::nullopt;
    line.remove_prefix(5);
    if (line.substr(0, 8) == "station,") {
        l.station = true;
        line.remove_prefix(8);
    }
    if (line.substr(0, Values.size()) != Values) return std::nullopt;
    line.remove_prefix(Values.size());
    if (line == ",limits")
        l.limits = true;
    else if (!line.empty())
        return std::nullopt;
    l.fields = 1 + (l.station ? 1 : 0) + ValueCount + (l.limits ? 1 : 0);
    return l;
}

std::optional<int> ParseStation(std::string_view text) {
    // Three digits at most keep v below 1000, so it cannot overflow before the range check. 0
    // passes.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    return v;
}

// One row under the layout, or nothing when the line is no row.
std::optional<RecordRow> ParseRow(std::string_view line, const Layout& layout) {
    std::array<std::string_view, 1 + 1 + ValueCount + 1> fields;
    std::size_t n = 0;
    for (;;) {
        const std::size_t comma = line.find(',');
        // Tested before the store, so n never runs past the array, which is sized for a header
        // with both optional columns.
        if (n == layout.fields) return std::nullopt; // more fields than the header's
        fields[n++] = line.substr(0, comma);
        if (comma == std::string_view::npos) break;
        line.remove_prefix(comma + 1);
    }
    if (n != layout.fields) return std::nullopt;
    RecordRow row;
    std::size_t at = 0;
    const auto time = ParseIsoTime(fields[at++]);
    if (!time) return std::nullopt;
    row.ms = *time;
    if (layout.station) {
        row.station = ParseStation(fields[at++]);
        if (!row.station) return std::nullopt;
    }
    for (std::size_t s = 0; s < ValueCount; ++s) {
        const std::string_view cell = fields[at++];
        // An empty cell is a value that was not read and stays unset; a cell with unreadable text
        // rejects the whole row. The limits cell is counted but not looked at.
        if (cell.empty()) continue;
        row.tenths[s] = ParseTenths(cell);
        if (!row.tenths[s]) return std::nullopt;
    }
    return row;
}

} // namespace

// Gives milliseconds since 1970 in UTC. The zone is required: "1970-01-01T08:00:00+08:00" is 28800
// s local less 480 minutes, so 0, while the same text without "+08:00" is refused.
std::optional<qint64> ParseIsoTime(std::string_view t) {
    std::size_t at = 0;
    // The years the system clock holds (its nanoseconds end in 2262): no logger wrote others.
    const auto y = Digits(t, at, 4);
    if (!y || *y < 1970 || *y > 2261 || !Take(t, at, '-')) return std::nullopt;
    const auto mo = Digits(t, at, 2);
    if (!mo || *mo < 1 || *mo > 12 || !Take(t, at, '-')) return std::nullopt;
    const auto d = Digits(t, at, 2);
    if (!d || *d < 1 || *d > DaysInMonth(*y, *mo) || !Take(t, at, 'T')) return std::nullopt;
    const auto h = Digits(t, at, 2);
    if (!h || *h > 23 || !Take(t, at, ':')) return std::nullopt;
    const auto mi = Digits(t, at, 2);
    if (!mi || *mi > 59 || !Take(t, at, ':')) return std::nullopt;
    const auto s = Digits(t, at, 2);
    if (!s || *s > 59) return std::nullopt;
    int ms = 0;
    if (Take(t, at, '.')) {
        int digits = 0;
        while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
            // Digits past the third are dropped, not rounded: ".1239" gives 123. Shorter fractions
            // are scaled up below, so ".5" gives 500.
            if (digits < 3) ms = ms * 10 + (t[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0 || digits > 9) return std::nullopt;
        for (int i = digits; i < 3; ++i)
            ms *= 10;
    }
    int offsetMin = 0;
    if (!Take(t, at, 'Z')) {
        // Noted before Take steps past the sign.
        const bool minus = at < t.size() && t[at] == '-';
        if (!Take(t, at, '+') && !Take(t, at, '-')) return std::nullopt;
        const auto oh = Digits(t, at, 2);
        if (!oh || *oh > 23 || !Take(t, at, ':')) return std::nullopt;
        const auto om = Digits(t, at, 2);
        if (!om || *om > 59) return std::nullopt;
        offsetMin = (minus ? -1 : 1) * (*oh * 60 + *om);
    }
    if (at != t.size()) return std::nullopt;
    const qint64 local = ((DaysFromCivil(*y, *mo, *d) * 24 + *h) * 60 + *mi) * 60 + *s;
    return (local - qint64{offsetMin} * 60) * 1000 + ms;
}

// Works on bytes alone, without touching a file. A wrong header refuses the whole text, whereas a
// bad row is only counted and skipped.
Record ParseRecord(QByteArrayView text, std::size_t maxRows) {
    Record r;
    std::string_view rest(text.data(), static_cast<std::size_t>(text.size()));
    auto nextLine = [&rest](std::string_view& line) {
        if (rest.empty()) return false;
        const std::size_t end = rest.find('\n');
        line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        return true;
    };
    // A last line with no line end, however whole it looks, may have lost the end of its last value.
    const bool cut = !rest.empty() && rest.back() != '\n';
    std::string_view line;
    // Empty text has no first line and is refused like a wrong header.
    const std::optional<Layout> layout = nextLine(line) ? HeaderLayout(line) : std::nullopt;
    if (!layout) {
        r.refused = Refusal::NotARecord;
        return r;
    }
    r.hasStation = layout->station;
    bool sorted = true;
    while (nextLine(line)) {
        // With rest used up this is the last line; if it was cut it is dropped, and not counted as
        // a bad row.
        if (rest.empty() && cut) {
            r.cutLine = true;
            break;
        }
        if (line.empty()) continue;
        // Checked after blank lines are skipped, so exactly maxRows rows followed by blank lines
        // do not count as too long.
        if (r.rows.size() == maxRows) {
            r.tooLong = true;
            break;
        }
        auto row = ParseRow(line, *layout);
        if (!row) {
            ++r.badRows;
            continue;
        }
        if (!r.rows.empty() && row->ms < r.rows.back().ms) sorted = false;
        // Rows with equal times keep their file order, also through the stable sort below.
        r.rows.push_back(*row);
    }
    // Rows out of time order (the clock set back between two runs) are shown in time order.
    if (!sorted)
        std::stable_sort(r.rows.begin(), r.rows.end(),
                         [](const RecordRow& a, const RecordRow& b) { return a.ms < b.ms; });
    return r;
}

Record ReadRecord(const QString& path) {
    Record r;
    // Not blocking: a named pipe in the file's place must not hang the window.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.refused = Refusal::Unreadable;
        r.error = QString::fromLocal8Bit(std::strerror(errno));
        return r;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the one read even if the path
    // is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        r.refused = Refusal::NotAFile;
        return r;
    }
    QByteArray data;
    // The size is fixed here: rows a running logger appends later are not read.
    const qint64 want = std::min<qint64>(st.st_size, MaxRecordBytes);
    data.resize(want);
    qint64 got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, data.data() + got, static_cast<std::size_t>(want - got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.refused = Refusal::Unreadable;
            // The error text is taken before close, which may change errno.
            r.error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return r;
        }
        if (n == 0) break; // the file got shorter while read
        got += n;
    }
    ::close(fd);
    data.resize(got);
    const bool over = st.st_size > MaxRecordBytes;
    if (over) {
        // Cut back to the last whole line read: the rest is past the cap, not cut off in writing.
        const qsizetype end = data.lastIndexOf('\n');
        // Keeps the line end, so ParseRecord does not take the last row for a cut one. With no
        // line end at all nothing is left, and the text is refused.
        data.resize(end < 0 ? 0 : end + 1);
    }
    r = ParseRecord(data);
    // A refused record keeps its refusal alone.
    if (over && r.refused == Refusal::None) r.tooLong = true;
    return r;
}

// The set yields each station once, in ascending order: rows of 3, 1, 3 give {1, 3}. A record
// without a station column gives an empty list.
std::vector<int> RecordStations(const Record& record) {
    std::set<int> seen;
    for (const RecordRow& row : record.rows)
        if (row.station) seen.insert(*row.station);
    return {seen.begin(), seen.end()};
}

} // namespace tk86::logger
