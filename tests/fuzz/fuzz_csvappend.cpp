// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's CSV append path on any existing file: the bytes a power cut, a full disk or another
// program may have left, opened by the logger and appended to with two rows. The first byte picks
// the input's reading:
// - even: the rest is the file, byte for byte (hostile);
// - odd: the rest makes a log of this tool (the header and whole rows), then part of one more row
//   and a run of NUL bytes, as a power cut leaves it; with bit 1 set, a log with the limits column.
// Bit 2 asks for the limits column at the open; bit 3 asks for the station column (and a log of
// this tool is then one of several stations).
// Checked, independently of how the file is mended:
// - the file's complete lines (up to its last line end) stay byte for byte;
// - after them comes either the unfinished last line, ended, or nothing of it (dropped, and its
//   length counted): only NUL bytes are always dropped, a line with bytes no log line holds, or
//   longer than any, is always kept, and a dropped one holds only bytes a log line can hold;
// - then the header (only where the file is left empty) and the two rows, each a well-formed row;
// - the rows have the limits cell exactly when the file has the column: a file left empty when it
//   was asked for, else when its first line (at most 256 bytes with its line end) ends in `,limits`;
// - a log of this tool, cut, comes out as the header and well-formed rows only;
// - a file whose first whole line is this log's header with the other station layout is refused
//   and left byte for byte; the rows have the station cell exactly when it was asked for.
#include "app/logger/csvfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <unistd.h>

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz_csvappend: %s\n", what);
    std::abort();
}

const std::string Header = "time,CH1,CH2,CH3,CH4,device_temp\n";
const std::string LimitsHeader = "time,CH1,CH2,CH3,CH4,device_temp,limits\n";
const std::string StationHeader = "time,station,CH1,CH2,CH3,CH4,device_temp\n";
const std::string StationLimitsHeader = "time,station,CH1,CH2,CH3,CH4,device_temp,limits\n";

const std::string& HeaderOf(bool station, bool limits) {
    return station ? (limits ? StationLimitsHeader : StationHeader) : (limits ? LimitsHeader : Header);
}

bool WellFormedRow(const std::string& line, bool station, bool limits) {
    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)";
    const std::string cells = R"((,(-?\d+(\.\d)?)?){5})";
    const std::string marks = R"(,(CH[1-4] (low|high)(;CH[1-4] (low|high))*)?)";
    const std::regex row(time + (station ? R"(,\d{1,3})" : "") + cells + (limits ? marks : ""));
    return std::regex_match(line, row);
}

// The bytes a line of the log (a row, a header, a limits cell) can hold.
bool LogByte(char c) {
    return (c >= '0' && c <= '9') || std::strchr("T-:.+,; ", c) ||
           (c != '\0' && (StationLimitsHeader.find(c) != std::string::npos || std::strchr("highlow", c)));
}

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    int Next() { return at < size ? data[at++] : 0; }
};

tk86::logger::LogRow RowFrom(Bytes& in) {
    tk86::logger::LogRow row;
    const long long ms = 1780308000000LL + in.Next() * 1000LL + in.Next();
    row.time = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    row.station = 1 + in.Next();
    for (auto& v : row.tenths) {
        const int hi = in.Next(), lo = in.Next();
        if (hi == 0xFF) continue; // a missing value
        v = static_cast<std::int16_t>((hi << 8) | lo);
    }
    return row;
}

// A limits cell: two bits a channel, below or above its limits or neither.
std::string MarksFrom(Bytes& in) {
    const int bits = in.Next();
    std::string marks;
    for (int c = 0; c < 4; ++c) {
        const int side = (bits >> (2 * c)) & 3;
        if (side == 0 || side == 3) continue;
        if (!marks.empty()) marks += ';';
        marks += "CH" + std::to_string(c + 1) + (side == 1 ? " low" : " high");
    }
    return marks;
}

std::string LineOf(const tk86::logger::LogRow& row, const std::string& marks, bool station, bool limits) {
    if (!station) return limits ? tk86::logger::CsvLineWithLimits(row, marks) : tk86::logger::CsvLine(row);
    // Written independently of CsvLine's columns: the station cell after the time.
    std::string line = LineOf(row, marks, false, limits);
    line.insert(line.find(','), "," + std::to_string(row.station));
    return line;
}

// A folder of its own, removed with its file when the program ends.
std::string Folder() {
    static const std::string folder = [] {
        char name[] = "/tmp/fuzz_csvappend-XXXXXX";
        const char* made = ::mkdtemp(name);
        Check(made != nullptr, "no temporary folder");
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        return std::string(made);
    }();
    static const bool cleanup = [] {
        return std::atexit([] {
                   ::unlink((folder + "/log.csv").c_str());
                   ::rmdir(folder.c_str());
               }) == 0;
    }();
    static_cast<void>(cleanup);
    return folder;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool ours = data[0] & 1;
    const bool oursLimits = data[0] & 2;
    const bool ask = data[0] & 4;
    const bool askStation = data[0] & 8;
    Bytes in{data + 1, size - 1};
    std::string before;
    if (ours) {
        before = HeaderOf(askStation, oursLimits);
        const int rows = in.Next() % 8;
        for (int i = 0; i < rows; ++i) {
            const tk86::logger::LogRow row = RowFrom(in);
            before += LineOf(row, MarksFrom(in), askStation, oursLimits);
        }
        const tk86::logger::LogRow last = RowFrom(in);
        const std::string cut = LineOf(last, MarksFrom(in), askStation, oursLimits);
        before += cut.substr(0, static_cast<std::size_t>(in.Next()) % cut.size());
        before += std::string(static_cast<std::size_t>(in.Next()) * 37, '\0');
        // Cut anywhere, the header included, as a power cut may leave the file's end.
        if (in.Next() & 1) before.resize(static_cast<std::size_t>(in.Next() * 7) % (before.size() + 1));
    } else {
        before.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    const std::string path = Folder() + "/log.csv";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(before.data(), static_cast<std::streamsize>(before.size()));
        Check(out.good(), "cannot write the file");
    }
    Bytes rowBytes{data, size};
    const tk86::logger::LogRow first = RowFrom(rowBytes);
    const std::string firstMarks = MarksFrom(rowBytes);
    const tk86::logger::LogRow second = RowFrom(rowBytes);
    const std::string secondMarks = MarksFrom(rowBytes);

    tk86::logger::CsvResult opened;
    bool column = false;
    {
        tk86::logger::CsvFile file;
        opened = file.Open(path, ask, askStation);
        // The first whole line, as the file held it, within the 256 bytes looked at.
        std::string head;
        if (const std::size_t end = before.find('\n'); end != std::string::npos && end < 256) {
            head = before.substr(0, end);
            if (!head.empty() && head.back() == '\r') head.pop_back();
            head += '\n';
        }
        const bool other = head == HeaderOf(!askStation, false) || head == HeaderOf(!askStation, true);
        if (other) {
            Check(opened.fault == tk86::logger::CsvFault::OtherHeader,
                  "a log of the other header was opened");
            Check(ReadAll(path) == before, "a refused file was changed");
            return 0;
        }
        Check(opened.ok(), "a regular file was refused");
        Check(file.HasStationColumn() == askStation, "the station column is not the one asked for");
        column = file.HasLimitsColumn();
        Check(file.Append(first, firstMarks).ok() && file.Append(second, secondMarks).ok(),
              "a row was refused");
        Check(file.Close().ok(), "the close failed");
    }
    const std::string after = ReadAll(path);

    const std::size_t lastEnd = before.rfind('\n');
    const std::size_t keep = lastEnd == std::string::npos ? 0 : lastEnd + 1;
    const std::string tail = before.substr(keep);
    std::string visible; // the tail without its NULs
    for (char c : tail)
        if (c != '\0') visible += c;
    Check(after.compare(0, keep, before, 0, keep) == 0, "a complete line changed");
    std::string rest = after.substr(keep);
    const bool dropped = opened.dropped > 0 || tail.empty();
    if (dropped) {
        Check(opened.dropped == tail.size(), "the bytes dropped are miscounted");
        Check(visible.size() <= 128, "a line longer than any row was dropped");
        for (char c : visible)
            Check(LogByte(c), "a line with bytes no log line holds was dropped");
    } else {
        Check(rest.compare(0, tail.size() + 1, tail + "\n") == 0, "a kept last line was not ended");
        Check(!visible.empty(), "a tail of NULs only was kept");
        Check(!ours, "a cut line of this log was kept");
        rest = rest.substr(tail.size() + 1);
    }
    const bool empty = keep == 0 && dropped;
    // The first line left in the file: a whole one kept, else the last line, ended.
    std::string firstLine = keep > 0 ? before.substr(0, before.find('\n')) : tail;
    bool limits = ask;
    if (!empty) {
        limits = false;
        if (firstLine.size() < 256) {
            if (!firstLine.empty() && firstLine.back() == '\r') firstLine.pop_back();
            limits = firstLine.size() >= 7 && firstLine.compare(firstLine.size() - 7, 7, ",limits") == 0;
        }
    }
    Check(column == limits, "the limits column is not the file's");
    const std::string& header = HeaderOf(askStation, limits);
    if (empty) {
        Check(rest.compare(0, header.size(), header) == 0, "a file left empty has no header");
        rest = rest.substr(header.size());
    }
    Check(rest ==
              LineOf(first, firstMarks, askStation, limits) + LineOf(second, secondMarks, askStation, limits),
          "the rows are not the ones appended");

    if (ours) {
        // A cut log of this tool: every line, old and new, is the header or a well-formed row.
        std::size_t from = 0;
        int line = 0;
        while (from < after.size()) {
            const std::size_t end = after.find('\n', from);
            Check(end != std::string::npos, "the file does not end with a line end");
            const std::string text = after.substr(from, end - from);
            Check((line == 0 && text + "\n" == header) || WellFormedRow(text, askStation, limits),
                  "a line is neither header nor row");
            from = end + 1;
            ++line;
        }
    }
    return 0;
}
