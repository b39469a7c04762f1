// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/run.h"

#include "cli/fields.h"
#include "cli/help.h"
#include "cli/master.h"
#include "cli/output.h"
#include "cli/porttarget.h"
#include "cli/restartcode.h"
#include "cli/stopsignal.h"
#include "codec/hexframe.h"
#include "device/exceptions.h"
#include "device/registers.h"
#include "device/stationlist.h"
#include "device/valuetext.h"
#include "platform/localzone.h"
#include "platform/regularfile.h"
#include "profile/fields.h"
#include "profile/readback.h"
#include "profile/values.h"
#include "serial/portmap.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace tk86::cli {
namespace {

void Out(const QString& s) {
    const QByteArray b = s.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stdout);
    std::fflush(stdout);
}

// The last line told on standard error, for a command that also reports it in its output.
QString lastError;
// With several stations, what each line on standard error is about ("station 7: "), the station
// asked now, and the last one whose request went unanswered or came back bad.
QString stationPrefix;
bool stationsNamed = false;
int currentStation = 0;
int lastFailedStation = 0;

void Err(const QString& s) {
    lastError = s;
    const QByteArray b = ("tk86-cli: " + stationPrefix + s + '\n').toUtf8();
    std::fwrite(b.constData(), 1, static_cast<std::size_t>(b.size()), stderr);
}

QString StationPrefix(int station) {
    return QStringLiteral("station %1: ").arg(station);
}

// What the master notices on the line: a late reply answers the last request that failed, which
// may have been the station's before this one (or the last station's, at the end).
void Note(const QString& s) {
    const QString keep = stationPrefix;
    if (stationsNamed) stationPrefix = StationPrefix(lastFailedStation);
    Err(s);
    stationPrefix = keep;
}

// The exit status of a request's outcome.
int CodeOf(Outcome o) {
    return ExitOf(o);
}

int Noted(int code) {
    if (code == Exit::Failed) lastFailedStation = currentStation;
    return code;
}

// The worst status so far: the larger code (0 every request answered, 1 no reply or a bad one or a
// profile that differs, 4 an exception), with the words of the first request that came to it.
struct Status {
    int code = Exit::Ok;
    QString words;
    void Note(int c, const QString& w = {}) {
        Noted(c);
        if (c <= code) return;
        code = c;
        words = w;
    }
    void Note(const Status& other) { Note(other.code, other.words); }
    // A station's outcome in a list.
    QString Outcome() const { return code == Exit::Ok ? QStringLiteral("ok") : words; }
};

// The device of --port (a path, or COMn for port n of the port map) or the first port found.
std::optional<QString> Device(const QString& given, QString& error) {
    if (given.isEmpty()) {
        const QString first = PortMap::Instance().Path(1);
        if (first.isEmpty())
            error = QStringLiteral("no serial port found (give --port DEV, or set TK86_PORTS)");
        return first.isEmpty() ? std::nullopt : std::optional<QString>(first);
    }
    // "COMn": port n of the port map (read without a regular expression, whose compiling would cost
    // a read more than its frames).
    const QStringView digits = QStringView(given).mid(3);
    const bool com = given.startsWith(QLatin1String("COM")) && !digits.isEmpty() &&
                     std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= '0' && c <= '9'; });
    if (com) {
        const QString path = PortMap::Instance().Path(digits.toInt());
        if (path.isEmpty()) error = QStringLiteral("%1: no such port in the port list").arg(given);
        return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
    }
    return given;
}

// Opens the port of the invocation for its station; the status is Exit::Port when it fails.
int OpenFor(const Invocation& inv, Master& m) {
    QString error;
    const auto dev = Device(inv.port, error);
    if (!dev) {
        Err(error);
        return Exit::Port;
    }
    if (const QString why = PortRefusal({*dev}, inv.lineOptions); !why.isEmpty()) {
        Err(why);
        return Exit::Usage;
    }
    const OpenResult r = m.Open(Line{*dev, inv.baud, inv.parity, inv.stopBits});
    if (!r.ok()) {
        Err(r.reason);
        return Exit::Port;
    }
    m.SetStation(inv.address);
    m.SetTimeoutMs(inv.timeoutMs.value_or(500));
    m.SetRetries(inv.retries);
    m.OnNote(Note);
    return Exit::Ok;
}

// The next station of a list: the requests go to it, the lines on standard error name it.
void AskStation(Master& m, int station) {
    m.SetStation(station);
    currentStation = station;
    stationPrefix = StationPrefix(station);
    stationsNamed = true;
}

void EndStations() {
    stationPrefix.clear();
}

// One station's part of a command: its record; the status gets what its requests came to.
using StationPart = std::function<Record(Status&)>;

// The part for each station of the invocation, in its order, and its record printed: one station as
// the command has always printed it, several through a StationWriter. A station that fails does not
// stop the others; the status is the worst of them all.
int EachStation(const Invocation& inv, Master& m, const StationPart& part) {
    if (!inv.Several()) {
        currentStation = inv.address;
        Status status;
        const Record r = part(status);
        Out(FormatRecord(inv.format, r));
        return status.code;
    }
    StationWriter w(inv.format);
    Status worst;
    for (int station : inv.stations) {
        if (StopRequested()) break;
        AskStation(m, station);
        Status status;
        const Record r = part(status);
        Out(w.Add(station, r, status.Outcome()));
        worst.Note(status);
    }
    EndStations();
    Out(w.Finish());
    return worst.code;
}

QString Hex(const ByteArray& b) {
    return QString::fromStdString(GetHEXString(b));
}

// --dry-run: the frames, one row each, nothing sent. Text: "what frame".
// Several stations: each station's frames after a line "station N" (text), or with a station field
// first (JSON, CSV).
int PrintFrames(const Invocation& inv, const std::vector<profile::Write>& writes) {
    RowWriter w(inv.format);
    for (int station : inv.stations) {
        if (inv.Several() && inv.format == Format::Text) Out(QStringLiteral("station %1\n").arg(station));
        for (const profile::Write& x : writes) {
            const QString what = QString::fromStdString(x.what);
            const QString frame = Hex(profile::RequestFrame(static_cast<std::uint8_t>(station), x));
            Record row{Plain(QStringLiteral("write"), what), Plain(QStringLiteral("frame"), frame)};
            if (inv.Several()) row.insert(row.begin(), Number(QStringLiteral("station"), station));
            Out(inv.format == Format::Text ? what + ' ' + frame + '\n' : w.Row(row));
        }
    }
    return Exit::Ok;
}

// Reads one block into its fields; a failed request leaves every field missing with the reason.
Record ReadBlock(Master& m, const Block& b, Status& status) {
    const Reply r = m.Read(b.reg, b.count);
    Record out;
    status.Note(CodeOf(r.outcome), r.detail);
    if (r.outcome != Outcome::Answered && r.outcome != Outcome::Interrupted)
        Err(QString::fromUtf8(b.name.data(), static_cast<qsizetype>(b.name.size())) + ": " + r.detail);
    for (int i = 0; i < b.count; ++i)
        out.push_back(
            r.outcome == Outcome::Answered
                ? Decode(b.kind, b.fields[static_cast<std::size_t>(i)], r.values[static_cast<std::size_t>(i)])
                : Missing(b.fields[static_cast<std::size_t>(i)], r.detail));
    return out;
}

int RunRead(const Invocation& inv) {
    QString error;
    const auto blocks = BlocksOf(inv.items, error);
    if (blocks.empty()) {
        Err(error);
        return Exit::Usage;
    }
    Master m;
    if (const int rc = OpenFor(inv, m)) return rc;
    return EachStation(inv, m, [&](Status& status) {
        Record all;
        for (const Block* b : blocks) {
            Record r = ReadBlock(m, *b, status);
            all.insert(all.end(), r.begin(), r.end());
        }
        return all;
    });
}

// A setting of the station address given to several modules at once leaves them all at the one
// address, where their replies collide: refused, one station at a time.
bool OneAddressForMany(const Invocation& inv, std::uint16_t reg, const QString& what) {
    if (!inv.Several() || reg != Reg::StationAddress) return false;
    Err(QStringLiteral(
            "%1 would give every station of --address %2 the one address: give one station at a time")
            .arg(what, QString::fromStdString(StationListText(inv.stations))));
    return true;
}

int RunSet(const Invocation& inv) {
    QString error;
    const auto list = ParseAssignments(inv.items, error);
    if (list.empty()) {
        Err(error);
        return Exit::Usage;
    }
    std::vector<profile::Write> writes;
    for (const Assignment& a : list) {
        if (OneAddressForMany(inv, a.write.reg, a.shown.name + '=' + a.shown.text)) return Exit::Usage;
        writes.push_back(a.write);
    }
    if (inv.dryRun) return PrintFrames(inv, writes);
    Master m;
    if (const int rc = OpenFor(inv, m)) return rc;
    bool needsRestart = false;
    const int code = EachStation(inv, m, [&](Status& status) {
        Record done;
        for (const Assignment& a : list) {
            if (inv.broadcast) {
                if (!m.Broadcast(a.write)) {
                    if (!StopRequested()) Err(a.shown.name + ": the frame could not be sent");
                    status.Note(Exit::Failed, QStringLiteral("not sent"));
                    done.push_back(Missing(a.shown.name.toStdString(), QStringLiteral("not sent")));
                    continue;
                }
            } else if (const Reply r = m.Write(a.write); r.outcome != Outcome::Answered) {
                if (r.outcome != Outcome::Interrupted) Err(a.shown.name + ": " + r.detail);
                status.Note(CodeOf(r.outcome), r.detail);
                done.push_back(Missing(a.shown.name.toStdString(), r.detail));
                continue;
            }
            done.push_back(a.shown);
            needsRestart = needsRestart || a.write.reg == Reg::StationAddress ||
                           a.write.reg == Reg::BaudIndex || a.write.reg == Reg::StopBitsIndex ||
                           a.write.reg == Reg::ParityIndex;
        }
        return done;
    });
    if (inv.broadcast) Err(QStringLiteral("broadcast: sent to every module, no reply awaited"));
    if (needsRestart)
        Err(QStringLiteral("the new address and line settings take effect when the module restarts"));
    return code;
}

int RunRestart(const Invocation& inv) {
    std::uint16_t code = 0;
    if (inv.restartCode) {
        code = *inv.restartCode;
    } else {
        const RestartCodeSetting s = StoredRestartCode();
        if (!s.warning.isEmpty()) Err(s.warning);
        code = s.code;
    }
    const profile::Write w{Reg::Restart, {code}, "restart"};
    if (inv.dryRun) return PrintFrames(inv, {w});
    Master m;
    if (const int rc = OpenFor(inv, m)) return rc;
    return EachStation(inv, m, [&](Status& status) -> Record {
        Reply r;
        if (inv.broadcast) {
            if (!m.Broadcast(w)) {
                r.outcome = r.told.outcome = Outcome::SendFailed;
                r.detail = Words(r.told);
            }
        } else {
            r = m.Write(w);
        }
        if (r.outcome != Outcome::Answered) {
            Err(QStringLiteral("restart: ") + r.detail);
            status.Note(CodeOf(r.outcome), r.detail);
            return {Missing("restart", r.detail)};
        }
        return {Plain(QStringLiteral("restart"), CodeText(code))};
    });
}

// Scan through a gateway: its network's latency and its line at a rate of its own (1200 bit/s or faster).
constexpr int GatewayScanTimeoutMs = 200;

// Scan: one request's line time (a read of one register, 8 bytes, and its 7-byte reply) plus 50 ms;
// rate 0: through a gateway.
int ScanTimeoutMs(const Invocation& inv, int rate) {
    if (inv.timeoutMs) return *inv.timeoutMs;
    if (rate == 0) return GatewayScanTimeoutMs;
    const double lineMs = 15 * CharacterMicros(rate, inv.parity, inv.stopBits) / 1000.0;
    return 50 + static_cast<int>(std::ceil(lineMs));
}

int RunScan(const Invocation& inv) {
    QStringList ports;
    for (const QString& p : inv.scanPorts) {
        QString error;
        const auto dev = Device(p, error);
        if (!dev) {
            Err(error);
            return Exit::Port;
        }
        ports << *dev;
    }
    if (inv.scanPorts.isEmpty())
        for (int n = 1; n <= PortMap::Instance().Count(); ++n)
            if (!PortMap::Instance().Path(n).isEmpty()) ports << PortMap::Instance().Path(n);
    if (ports.isEmpty()) {
        Err(QStringLiteral("no serial port found (give --ports DEV,..., or set TK86_PORTS)"));
        return Exit::Port;
    }
    if (const QString why = PortRefusal(ports, inv.lineOptions); !why.isEmpty()) {
        Err(why);
        return Exit::Usage;
    }
    RowWriter w(inv.format);
    int found = 0;
    bool portFailed = false;
    bool lateSeen = false;
    for (const QString& port : ports) {
        if (StopRequested()) break;
        Master m;
        const OpenResult o = m.Open(Line{port, inv.scanRates.front(), inv.parity, inv.stopBits});
        if (!o.ok()) {
            Err(o.reason);
            portFailed = true;
            continue;
        }
        m.SetRetries(inv.retries);
        // Each request asks another station: a late reply is told by its station, not waited out.
        m.SetSettleAfterFailure(false);
        std::map<int, std::pair<int, int>> asked; // station -> the rate and wait it was last asked at
        std::set<int> toldLate;
        auto late = [&](int station) {
            const auto at = asked.find(station);
            if (at == asked.end() || !toldLate.insert(station).second) return;
            lateSeen = true;
            Err(QStringLiteral("%1: address %2 answered %3 after the scan's wait of %4 ms; give a "
                               "longer --timeout to find it")
                    .arg(port)
                    .arg(station)
                    .arg(at->second.first ? QStringLiteral("at %1 bit/s").arg(at->second.first)
                                          : QStringLiteral("through the gateway"))
                    .arg(at->second.second));
        };
        int wait = 0;
        // A gateway holds its line's rate: its addresses are walked once (rate 0: none of ours).
        const std::vector<int> rates = IsGatewayPort(port) ? std::vector<int>{0} : inv.scanRates;
        for (int rate : rates) {
            if (StopRequested()) break;
            if (rate != 0 && !m.SetRate(rate)) {
                Err(QStringLiteral("%1: cannot set %2 bit/s").arg(port).arg(rate));
                continue;
            }
            wait = ScanTimeoutMs(inv, rate);
            m.SetTimeoutMs(wait);
            for (int a : inv.scanAddresses) {
                if (StopRequested()) break;
                m.SetStation(a);
                asked[a] = {rate, wait};
                Reply r = m.Read(Reg::RandomId, 1);
                if (r.outcome == Outcome::ForeignStation && r.station != a && asked.count(r.station)) {
                    // The late reply of a station asked before spoiled this one's wait: ask again.
                    late(r.station);
                    r = m.Read(Reg::RandomId, 1);
                }
                for (const int station : m.TakeLateStations())
                    late(station);
                if (r.outcome != Outcome::Answered && r.outcome != Outcome::Exception) continue;
                // A Modbus TCP gateway says so for a station that did not answer it: no module there.
                if (r.outcome == Outcome::Exception &&
                    IsGatewayException(static_cast<std::uint8_t>(r.exceptionCode)))
                    continue;
                ++found;
                Record row{Plain(QStringLiteral("port"), port),
                           rate != 0 ? Number(QStringLiteral("baud"), rate)
                                     : Missing("baud", QStringLiteral("the gateway's own")),
                           Number(QStringLiteral("address"), a)};
                row.push_back(r.outcome == Outcome::Answered ? Decode(Kind::Unsigned, "id", r.values.front())
                                                             : Missing("id", r.detail));
                Out(w.Row(row));
            }
        }
        // The last station asked may answer after its wait too: listened for as long as a read's
        // default wait at least.
        const ByteArray tail = m.Listen(std::max(wait, 500));
        if (tail.size() >= 5 && (tail[1] & 0x7F) == Func::ReadHolding) late(tail[0]);
    }
    if (portFailed) return Exit::Port;
    if (found == 0) {
        Err(lateSeen ? QStringLiteral("no module answered within the scan's wait")
                     : QStringLiteral("no module answered"));
        return Exit::Failed;
    }
    return Exit::Ok;
}

// The faults and missed replies of one read's fields, for a row's CSV cell: "CH2: channel error
// (-2048)", "CH1-CH4: no reply within 500 ms" (the fields of one failed read share its reason).
QStringList Faults(const Record& values) {
    QStringList out;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i].reason.isEmpty()) continue;
        std::size_t j = i;
        while (j + 1 < values.size() && values[j + 1].reason == values[i].reason)
            ++j;
        out << (j > i ? values[i].name + '-' + values[j].name : values[i].name) + QStringLiteral(": ") +
                   values[i].reason;
        i = j;
    }
    return out;
}

int RunWatch(const Invocation& inv) {
    Master m;
    if (const int rc = OpenFor(inv, m)) return rc;
    const Block& temps = *FindBlock("temps");
    const Block& internal = *FindBlock("internal");
    RowWriter w(inv.format);
    Status status;
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto every = std::chrono::duration<double>(inv.everySeconds);
    // On a fixed schedule from the start, so that slow replies do not make the rows drift.
    auto due = [&](long long slot) {
        return start + std::chrono::duration_cast<Clock::duration>(every * slot);
    };
    long long slot = 0, skipped = 0;
    // Several stations: a row of each per slot, read one after the other, each with its own time.
    for (int rows = 0; (inv.count == 0 || rows < inv.count) && !StopRequested();) {
        if (!SleepUntil(due(slot))) break;
        bool cut = false;
        for (int station : inv.stations) {
            if (inv.Several()) AskStation(m, station);
            const auto time = std::chrono::system_clock::now();
            Status rowStatus;
            Record values = ReadBlock(m, temps, rowStatus);
            Record device = ReadBlock(m, internal, rowStatus);
            // A row the signal cut short is not printed: every row printed is whole.
            if ((cut = StopRequested())) break;
            device.front().name = QStringLiteral("device_temp");
            const QString faults = (Faults(values) + Faults(device)).join(QStringLiteral("; "));
            values.insert(values.end(), device.begin(), device.end());
            status.Note(rowStatus);
            Record row{Plain(QStringLiteral("time"), QString::fromStdString(IsoLocalTime(time)))};
            if (inv.Several()) row.push_back(Number(QStringLiteral("station"), station));
            row.insert(row.end(), values.begin(), values.end());
            if (inv.format == Format::Csv) row.push_back(Plain(QStringLiteral("faults"), faults));
            Out(w.Row(row));
        }
        if (cut || (inv.count != 0 && ++rows >= inv.count)) break;
        // The next slot is the last one that fell due while this row was read; a slot already past
        // when the next fell due too is skipped and counted, as the window's logger does.
        const auto end = Clock::now();
        ++slot;
        while (due(slot + 1) <= end) {
            ++slot;
            ++skipped;
        }
    }
    EndStations();
    if (skipped > 0 && !inv.Several())
        Err(QStringLiteral("%1 %2 skipped: the reads took longer than --every")
                .arg(skipped)
                .arg(skipped == 1 ? QStringLiteral("row was") : QStringLiteral("rows were")));
    if (skipped > 0 && inv.Several())
        Err(QStringLiteral("%1 %2 of the %3 stations skipped: their reads took longer than --every")
                .arg(skipped)
                .arg(skipped == 1 ? QStringLiteral("round") : QStringLiteral("rounds"))
                .arg(inv.stations.size()));
    return status.code;
}

// Reads the settings a profile holds; the status says what the reads came to. refusedByApply gets
// the fields that `profile apply` would refuse as the module holds them.
int ReadSettings(Master& m, bool withAddress, profile::Settings& s, QStringList* refusedByApply = nullptr) {
    Status status;
    auto read = [&](std::uint16_t reg, int count, const char* what) -> std::vector<std::uint16_t> {
        const Reply r = m.Read(reg, count);
        status.Note(CodeOf(r.outcome), r.detail);
        if (r.outcome != Outcome::Answered) Err(QString::fromLatin1(what) + ": " + r.detail);
        return r.values;
    };
    const auto types = read(Reg::SensorType, Reg::Channels, "types");
    const auto offsets = read(Reg::Offset, Reg::Channels, "offsets");
    const auto baud = read(Reg::BaudIndex, 1, "baud");
    const auto stop = read(Reg::StopBitsIndex, 1, "stop");
    const auto parity = read(Reg::ParityIndex, 1, "parity");
    const auto address = withAddress ? read(Reg::StationAddress, 1, "address") : std::vector<std::uint16_t>{};
    if (status.code != Exit::Ok) return status.code;
    profile::Registers regs;
    std::copy_n(types.begin(), Reg::Channels, regs.types.begin());
    std::copy_n(offsets.begin(), Reg::Channels, regs.offsets.begin());
    regs.baudIndex = baud[0];
    regs.stopIndex = stop[0];
    regs.parityIndex = parity[0];
    if (withAddress) regs.address = address[0];
    const profile::Readback held = profile::FromRegisters(regs);
    // A value that no profile can hold is a reply this program cannot use.
    if (!held.settings) {
        Err(held.field + ": " + held.error);
        return Exit::Failed;
    }
    s = *held.settings;
    if (refusedByApply) *refusedByApply = held.refusedByApply;
    return Exit::Ok;
}

int RunProfileSave(const Invocation& inv) {
    const bool toStdout = inv.file == QLatin1String("-");
    // A named pipe or a device there would be replaced by a regular file (or hang the save).
    if (const QString why = toStdout ? QString() : NotRegularReason(inv.file); !why.isEmpty()) {
        Err(QStringLiteral("cannot write %1: it %2").arg(inv.file, why));
        return Exit::Usage;
    }
    QSaveFile file(inv.file);
    // Checked before anything is sent: a profile that cannot be written is not worth the reads.
    if (!toStdout && !file.open(QIODevice::WriteOnly)) {
        Err(QStringLiteral("cannot write %1: %2").arg(inv.file, file.errorString()));
        return Exit::Usage;
    }
    Master m;
    if (const int rc = OpenFor(inv, m)) return rc;
    profile::Settings s;
    QStringList refused;
    if (const int rc = ReadSettings(m, inv.withAddress, s, &refused)) return rc;
    const QByteArray doc = profile::ToJson(s);
    if (toStdout) {
        Out(QString::fromUtf8(doc));
    } else {
        file.write(doc);
        // QSaveFile syncs the new file to the disk before it replaces the old one.
        if (!file.commit()) {
            Err(QStringLiteral("cannot write %1: %2").arg(inv.file, file.errorString()));
            return Exit::Failed;
        }
    }
    // Saved as the module holds it; the user learns now what a later apply would refuse.
    for (const QString& field : refused)
        Err(field + QStringLiteral("; profile apply refuses this value"));
    return Exit::Ok;
}

// The profile's text, from a regular file (never a pipe that would wait for ever or a device that
// would never end) or from standard input for "-", at most a megabyte either way.
std::optional<QByteArray> ReadProfile(const QString& file, const QString& shown) {
    const DocumentRead read = file == QLatin1String("-") ? ReadStandardInput() : ReadDocument(file);
    if (!read.data) {
        Err(QStringLiteral("cannot read %1: %2").arg(shown, read.error));
        return std::nullopt;
    }
    return read.data;
}

// What writing a profile to one module came to: the status, the writes it took, and the fields
// that differ when it was read back (nothing when it was not).
struct Applied {
    int code = Exit::Ok;
    int writes = 0;
    std::optional<QStringList> differences;
};

Applied WriteAndReadBack(Master& m, const profile::Settings& want,
                         const std::vector<profile::Write>& writes) {
    Applied a;
    for (const profile::Write& w : writes) {
        const Reply r = m.Write(w);
        if (r.outcome != Outcome::Answered) {
            Err(QString::fromStdString(w.what) + ": " + r.detail +
                "; the rest of the profile was not written");
            a.code = Noted(CodeOf(r.outcome));
            return a;
        }
        ++a.writes;
    }
    profile::Settings got;
    if (const int rc = ReadSettings(m, want.address.has_value(), got)) {
        a.code = rc;
        return a;
    }
    a.differences = profile::Differences(want, got);
    for (const QString& field : *a.differences)
        Err(QStringLiteral("%1 differs: the profile has %2, the module %3")
                .arg(field, profile::FieldValue(want, field), profile::FieldValue(got, field)));
    a.code = a.differences->isEmpty() ? Exit::Ok : Exit::Failed;
    return a;
}

Value Differences(const QStringList& diff) {
    return {QStringLiteral("differences"),
            diff.isEmpty() ? QStringLiteral("none") : diff.join(' '),
            QJsonArray::fromStringList(diff),
            {},
            diff.join(';')};
}

// The commissioning run: the profile written to each station of the list in turn and read back,
// one line (text) or record each saying whether the module now matches it.
int ApplyToStations(const Invocation& inv, Master& m, const QString& shown, const profile::Settings& want,
                    const std::vector<profile::Write>& writes) {
    StationWriter w(inv.format);
    Status worst;
    for (int station : inv.stations) {
        if (StopRequested()) break;
        AskStation(m, station);
        lastError.clear();
        const Applied a = WriteAndReadBack(m, want, writes);
        const QString outcome = !a.differences             ? QStringLiteral("failed")
                                : a.differences->isEmpty() ? QStringLiteral("matches")
                                                           : QStringLiteral("differs");
        worst.Note(a.code, outcome);
        if (inv.format == Format::Text) {
            QString line = QStringLiteral("station %1 %2").arg(station).arg(outcome);
            if (!a.differences) line += QStringLiteral(": ") + lastError;
            if (a.differences && !a.differences->isEmpty())
                line += QStringLiteral(": ") + a.differences->join(' ');
            Out(line + '\n');
            continue;
        }
        const Value differences = a.differences ? Differences(*a.differences)
                                                : Value{QStringLiteral("differences"),
                                                        QStringLiteral("-"),
                                                        QJsonValue(QJsonValue::Null),
                                                        {},
                                                        {}};
        Out(w.Add(station,
                  {Plain(QStringLiteral("applied"), shown), Number(QStringLiteral("writes"), a.writes),
                   differences, Plain(QStringLiteral("error"), a.differences ? QString() : lastError)},
                  outcome));
    }
    EndStations();
    Out(w.Finish());
    return worst.code;
}

int ApplyProfile(const Invocation& inv, const QString& shown, int& writesDone) {
    const auto text = ReadProfile(inv.file, shown);
    if (!text) return Exit::Usage;
    const profile::LoadResult loaded = profile::FromJson(*text);
    if (!loaded.settings) {
        Err(QStringLiteral("%1: %2%3")
                .arg(shown, loaded.field.isEmpty() ? QString() : loaded.field + ": ", loaded.error));
        return Exit::Usage;
    }
    const profile::Settings& want = *loaded.settings;
    if (want.address &&
        OneAddressForMany(inv, Reg::StationAddress,
                          QStringLiteral("%1 sets address %2, which").arg(shown).arg(*want.address)))
        return Exit::Usage;
    const auto writes = profile::PlanWrites(want);
    if (inv.dryRun) return PrintFrames(inv, writes);
    Master m;
    if (const int rc = OpenFor(inv, m)) return rc;
    if (inv.Several()) {
        writesDone = -1; // told in each station's record
        return ApplyToStations(inv, m, shown, want, writes);
    }
    const Applied a = WriteAndReadBack(m, want, writes);
    writesDone = a.writes;
    if (!a.differences) return a.code;
    Out(FormatRecord(inv.format, {Plain(QStringLiteral("applied"), shown),
                                  Number(QStringLiteral("writes"), static_cast<int>(writes.size())),
                                  Differences(*a.differences)}));
    writesDone = -1; // told in the record
    return a.code;
}

int RunProfileApply(const Invocation& inv) {
    const QString shown = inv.file == QLatin1String("-") ? QStringLiteral("standard input") : inv.file;
    int writesDone = 0;
    lastError.clear();
    const int rc = ApplyProfile(inv, shown, writesDone);
    // A script reading JSON or CSV learns of a failure there too, with what standard error said.
    if (rc != Exit::Ok && writesDone >= 0 && inv.format != Format::Text)
        Out(FormatRecord(inv.format, {Plain(QStringLiteral("applied"), shown),
                                      Number(QStringLiteral("writes"), writesDone),
                                      Plain(QStringLiteral("error"), lastError)}));
    return rc;
}

int RunCommand(const Invocation& inv) {
    switch (inv.command) {
    case Command::Help:
        Out(HelpText());
        return Exit::Ok;
    case Command::Version:
        Out(VersionText());
        return Exit::Ok;
    case Command::Read:
        return RunRead(inv);
    case Command::Set:
        return RunSet(inv);
    case Command::Restart:
        return RunRestart(inv);
    case Command::Scan:
        return RunScan(inv);
    case Command::Watch:
        return RunWatch(inv);
    case Command::ProfileSave:
        return RunProfileSave(inv);
    case Command::ProfileApply:
        return RunProfileApply(inv);
    }
    return Exit::Usage;
}

} // namespace

int Run(const Invocation& inv) {
    InstallStopSignals();
    const int status = RunCommand(inv);
    // A signal ends every command but watch early; watch ends on one as its ordinary end.
    if (StopRequested() && inv.command != Command::Watch) return Exit::Interrupted(StopSignal());
    return status;
}

} // namespace tk86::cli
