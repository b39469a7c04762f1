// SPDX-License-Identifier: GPL-3.0-or-later
// The real-time soak run by scripts/soak: two windows, on real timers and the QSerialPort layer, each
// against its own tk86-sim. COM1 is a well-behaved module; the module on COM2 is restarted every few
// dozen round trips with another fault. Reads and writes are mixed; every value shown is checked
// against what the module can have sent, and at the end the process has the same open files and
// about the same memory as after its first round trips.
#include "app/window/frmMain.h"
#include "platform/messagebox.h"
#include "serial/cComm.h"
#include "sim/simfixture.h"
#include "tests/support/controls.h"
#include "tests/support/session.h"

#include "tests/support/procstats.h"
#include "tests/support/testenv.h"
#include "tests/support/windowdriver.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QtTest>
#include <memory>
#include <random>

namespace {

const QStringList FaultCycle = {"", "noise", "slow", "badcrc", "exception", "noise,slow"};

QString Offset(int tenths) {
    const int a = std::abs(tenths);
    QString s = (tenths < 0 ? "-" : "") + QString::number(a / 10);
    if (a % 10) s += '.' + QString::number(a % 10);
    return s;
}

// One window working one module.
struct Lane : tests::WindowDriver {
    bool faulty = false;
    QString fault;
    int roundTrips = 0, shown = 0, blank = 0, falseValues = 0;
    QString randomId;

    void Click(const char* n) { Button(QString::fromLatin1(n))->click(); }

    void Judge(const char* field, const QString& text, bool ok) {
        if (text == " ") {
            ++blank;
            if (!faulty) {
                ++falseValues; // a good module's reply lost counts as wrong too
                qWarning("COM1: %s left blank", field);
            }
        } else if (ok) {
            ++shown;
        } else {
            ++falseValues;
            qWarning("%s (%s): %s shows %s", faulty ? "COM2" : "COM1", qPrintable(fault), field,
                     qPrintable(text));
        }
    }
};

} // namespace

class SoakReal : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    tk86::SimProcess good_, faulty_;
    Lane a_, b_;
    tests::TestSession session_;

    QString Link(int n) const { return dir_.filePath(QStringLiteral("COM%1").arg(n)); }

    bool StartFaulty(const QString& faults) {
        QStringList args{"--link", Link(2)};
        for (const QString& f : faults.split(',', Qt::SkipEmptyParts))
            args << "--fault" << f;
        faulty_.Stop();
        return faulty_.Start(args);
    }

    // Starts one step on a lane: a read or a write, chosen at random. Returns the check to run when
    // the reply has had its time.
    std::function<void()> Step(Lane& l, std::mt19937& rng) {
        const int kind = std::uniform_int_distribution<int>(0, 4)(rng);
        ++l.roundTrips;
        switch (kind) {
        case 0:
            l.Click("Command20");
            return [&l] {
                l.Judge("fhGPRSaddr", l.Edit("fhGPRSaddr")->text(), l.Edit("fhGPRSaddr")->text() == "1");
            };
        case 1:
            l.Click("Command12");
            return [&l] {
                for (const char* ch : {"CH1", "CH2", "CH3", "CH4"}) {
                    const QString t = l.Edit(ch)->text();
                    l.Judge(ch, t, tests::Tenths().match(t).hasMatch() && std::abs(t.toDouble()) < 2000);
                }
            };
        case 2:
            l.Click("Command29");
            return [&l] {
                const QString t = l.Edit("random_ID")->text();
                if (t != " " && l.randomId.isEmpty()) l.randomId = t;
                l.Judge("random_ID", t, t == l.randomId);
            };
        default: {
            // Write an offset; the next step of this lane reads it back.
            const int tenths = std::uniform_int_distribution<int>(-500, 500)(rng);
            l.Edit("just1")->setText(Offset(tenths));
            l.Click("Command3");
            return [&l, &rng, tenths, this] {
                Q_UNUSED(rng);
                ++l.roundTrips;
                l.Click("Command2");
                pending_.push_back([&l, tenths] {
                    const QString t = l.Edit("just1")->text();
                    // A faulty module may have missed the write (bad trailer heard as nothing): then it
                    // shows the offset it had, which is some earlier value.
                    l.Judge("just1", t,
                            t == Offset(tenths) || (l.faulty && tests::Tenths().match(t).hasMatch()));
                });
            };
        }
        }
    }
    std::vector<std::function<void()>> pending_;

private slots:
    void soak() {
        QVERIFY(dir_.isValid());
        const quint32 seed = tests::SeedFrom("TK86_SOAK_SEED", 20261231u);
        const int target = tests::CountFrom("TK86_SOAK_TRIPS", 320);
        qInfo("real soak: seed %u, at least %d round trips", seed, target);
        std::mt19937 rng(seed);

        QVERIFY(good_.Start({"--link", Link(1)}));
        QVERIFY(StartFaulty({}));
        qputenv("TK86_PORTS", (Link(1) + ',' + Link(2)).toLocal8Bit());
        for (Lane* l : {&a_, &b_}) {
            l->w = std::make_unique<frmMain>();
            l->w->AllowMonitor = true;
            l->Edit("Slaveaddr")->setText("1");
        }
        b_.faulty = true;
        QVERIFY(a_.Open(1));
        QVERIFY(b_.Open(2));

        int fds = -1;
        long rss = -1;
        QElapsedTimer clock;
        clock.start();
        int round = 0;
        while (a_.roundTrips + b_.roundTrips < target) {
            ++round;
            if (round % 25 == 0) {
                // Another fault on COM2; the lane reopens its port on the new module.
                b_.fault = FaultCycle[(round / 25) % FaultCycle.size()];
                QVERIFY(StartFaulty(b_.fault));
                QVERIFY(b_.Open(2));
                b_.randomId.clear();
                QTest::qWait(600); // whatever the old line left is taken and dropped
            }
            std::vector<std::function<void()>> checks{Step(a_, rng), Step(b_, rng)};
            QTest::qWait(b_.fault.contains("slow") ? 1000 : 700);
            for (auto& c : checks)
                c();
            if (!pending_.empty()) {
                QTest::qWait(b_.fault.contains("slow") ? 1000 : 700);
                auto now = std::move(pending_);
                pending_.clear();
                for (auto& c : now)
                    c();
            }
            for (Lane* l : {&a_, &b_})
                if (l->w->MonitorText().size() > 200000) l->Click("Command23");
            if (round == 10) {
                fds = procstats::OpenFds();
                rss = procstats::RssKiB();
            }
        }
        // Back to the state of the checkpoint: COM2 on a module with no fault, both ports open.
        QVERIFY(StartFaulty({}));
        QVERIFY(b_.Open(2));
        QTest::qWait(300);
        const int fdsEnd = procstats::OpenFds();
        const long rssEnd = procstats::RssKiB();
        qInfo(
            "real soak: %d round trips in %lld ms; COM1 %d shown %d blank; COM2 %d shown %d blank; false %d; "
            "open files %d -> %d; VmRSS %ld -> %ld KiB",
            a_.roundTrips + b_.roundTrips, clock.elapsed(), a_.shown, a_.blank, b_.shown, b_.blank,
            a_.falseValues + b_.falseValues, fds, fdsEnd, rss, rssEnd);
        QCOMPARE(a_.falseValues + b_.falseValues, 0);
        QVERIFY2(session_.Texts().isEmpty(), qPrintable(session_.Texts().join('|')));
        QVERIFY(good_.Running());
        QCOMPARE(fdsEnd, fds);
        QVERIFY2(rssEnd - rss < 8 * 1024, "memory grows with the round trips");
        for (Lane* l : {&a_, &b_}) {
            l->w->close();
            QCOMPARE(tests::Find<tk86::cComm>(l->w, "oComm"), nullptr);
            l->w.reset();
        }
        faulty_.Stop();
        good_.Stop();
    }
};

QTEST_MAIN(SoakReal)
#include "soak_real.moc"
