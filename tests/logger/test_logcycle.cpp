// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's cycle over several stations, on virtual time with a target that answers as the
// window would: a row per station in the order listed, each station's reads one after the other, a
// station that does not answer among good ones, and cycles that cannot fit their interval.
#include "app/logger/logcycle.h"
#include "tests/support/manualclock.h"

#include <QtTest>
#include <set>
#include <utility>
#include <vector>

using namespace tk86::logger;

namespace {

// Answers each read after `replyMs`, or, for a silent station, as missed after `timeoutMs`.
class FakeTarget final : public LogTarget {
public:
    FakeTarget(tk86::ManualClock& clock) : clock_(clock) {}
    LogCycle* cycle = nullptr;
    std::vector<std::pair<LogRead, int>> asked;
    std::set<int> silent;
    int replyMs = 100;
    int timeoutMs = 500;

    bool Request(LogRead what, int station) override {
        asked.emplace_back(what, station);
        busy_ = true;
        ReadOutcome outcome;
        const bool answers = !silent.count(station);
        if (answers) {
            outcome.status = ReadOutcome::Status::Values;
            for (std::size_t c = 0; c < outcome.channels.size(); ++c)
                outcome.channels[c] = {LogValue::State::Value, station * 100 + static_cast<int>(c)};
            outcome.internal = {LogValue::State::Value, station * 10};
        }
        clock_.At(static_cast<std::uint64_t>(answers ? replyMs : timeoutMs), [this, outcome] {
            busy_ = false;
            cycle->OnOutcome(outcome);
        });
        return true;
    }
    bool Busy() const override { return busy_; }
    bool PortIsOpen() const override { return true; }
    void HoldPresses(bool) override {}

private:
    tk86::ManualClock& clock_;
    bool busy_ = false;
};

} // namespace

class TestLogCycle : public QObject {
    Q_OBJECT

    std::unique_ptr<tk86::ManualClock> clock_;
    std::unique_ptr<FakeTarget> target_;
    std::unique_ptr<LogCycle> cycle_;
    std::vector<LogRow> rows_;

private slots:
    void init() {
        clock_ = std::make_unique<tk86::ManualClock>();
        tk86::SetClock(clock_.get());
        target_ = std::make_unique<FakeTarget>(*clock_);
        cycle_ = std::make_unique<LogCycle>(*target_);
        target_->cycle = cycle_.get();
        rows_.clear();
        connect(cycle_.get(), &LogCycle::RowReady, this, [this](const LogRow& row) { rows_.push_back(row); });
    }
    void cleanup() {
        cycle_.reset();
        target_.reset();
        tk86::SetClock(nullptr);
        clock_.reset();
    }

    // A row per station per cycle, in the order listed; each station's two reads go one after the
    // other, and each row is stamped as its station's first read goes out.
    void rowsPerStation() {
        auto t0 = std::chrono::system_clock::time_point(std::chrono::seconds(1780308000));
        cycle_->SetWallClock([this, t0] { return t0 + std::chrono::milliseconds(clock_->Now()); });
        cycle_->Start(2, {5, 1, 9});
        clock_->Advance(1000);
        const std::vector<std::pair<LogRead, int>> order = {
            {LogRead::Temperatures, 5}, {LogRead::InternalTemperature, 5},
            {LogRead::Temperatures, 1}, {LogRead::InternalTemperature, 1},
            {LogRead::Temperatures, 9}, {LogRead::InternalTemperature, 9}};
        QVERIFY(target_->asked == order);
        QCOMPARE(rows_.size(), std::size_t{3});
        const std::vector<int> stations = {5, 1, 9};
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            QCOMPARE(rows_[i].station, stations[i]);
            QCOMPARE(rows_[i].tenths[0], std::optional<int>(stations[i] * 100));
            QCOMPARE(rows_[i].tenths[4], std::optional<int>(stations[i] * 10));
        }
        QVERIFY(rows_[0].time < rows_[1].time && rows_[1].time < rows_[2].time);
        QCOMPARE(cycle_->Stats().cycles, 1);
        clock_->Advance(2000);
        QCOMPARE(rows_.size(), std::size_t{6});
        QCOMPARE(cycle_->Stats().cycles, 2);
        QCOMPARE(cycle_->Stats().skipped, 0);
    }

    // The default reads the window's station address as typed.
    void defaultStation() {
        cycle_->Start(2);
        clock_->Advance(500);
        QCOMPARE(target_->asked.size(), std::size_t{2});
        QCOMPARE(target_->asked[0].second, 0);
        QCOMPARE(rows_.size(), std::size_t{1});
        QCOMPARE(rows_[0].station, 0);
    }

    // A station that does not answer gets its row of empty cells, its reads count as missed, and the
    // stations after it are still read.
    void failingStation() {
        target_->silent = {2};
        cycle_->Start(5, {1, 2, 3});
        clock_->Advance(3000);
        QCOMPARE(rows_.size(), std::size_t{3});
        for (const auto& v : rows_[1].tenths)
            QVERIFY(!v);
        QCOMPARE(rows_[0].tenths[0], std::optional<int>(100));
        QCOMPARE(rows_[2].tenths[0], std::optional<int>(300));
        QCOMPARE(cycle_->Stats().missed, 2);
        QCOMPARE(cycle_->Stats().cycles, 1);
    }

    // Eight reads of 300 ms in a 1 s interval: the cycle due while one runs waits, the next due is
    // skipped and counted; every cycle that runs still gives all its rows.
    void cycleThatCannotFit() {
        target_->replyMs = 300;
        cycle_->Start(1, {1, 2, 3, 4});
        clock_->Advance(10000);
        const LogStats s = cycle_->Stats();
        QVERIFY2(s.skipped > 0, "no cycle was skipped");
        // The rows of the cycles ended, and of the stations read so far in the one under way.
        QVERIFY(rows_.size() >= std::size_t(s.cycles) * 4 && rows_.size() < std::size_t(s.cycles + 1) * 4);
        // About 2.4 s a cycle: one starts as the one before ends (a tick between waited for it), and
        // at least the tick after that is skipped: four cycles end within 10 s.
        QCOMPARE(s.cycles, 4);
        QVERIFY(s.skipped >= 4);
    }

    // Whether a cycle is expected to fit its interval, by the window's reply timing.
    void fits_data() {
        QTest::addColumn<int>("stations");
        QTest::addColumn<int>("interval");
        QTest::addColumn<bool>("fits");
        QTest::newRow("one at 1 s") << 1 << 1 << true;
        QTest::newRow("two at 1 s") << 2 << 1 << false;
        QTest::newRow("two at 2 s") << 2 << 2 << true;
        QTest::newRow("four at 4 s") << 4 << 4 << true;
        QTest::newRow("eight at 4 s") << 8 << 4 << false;
        QTest::newRow("eight at 8 s") << 8 << 8 << true;
    }
    void fits() {
        QFETCH(int, stations);
        QFETCH(int, interval);
        QFETCH(bool, fits);
        QCOMPARE(CycleFits(static_cast<std::size_t>(stations), interval), fits);
    }
};

QTEST_GUILESS_MAIN(TestLogCycle)
#include "test_logcycle.moc"
