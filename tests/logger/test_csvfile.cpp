// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's CSV file on disk: what an existing file's end becomes before rows are appended (a cut
// line or a NUL tail dropped, another program's last line kept), the optional limits column, which
// paths are refused before anything is opened, one writer at a time, a write cut short by a full
// disk undone, and a file deleted, renamed or replaced while it is logged into.
#include "app/logger/csvfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tk86::logger;

namespace {

const QByteArray Header = "time,CH1,CH2,CH3,CH4,device_temp\n";
const QByteArray Old = Header + "2026-01-01T00:00:00.000+00:00,1.0,2.0,3.0,4.0,5.0\n";

// 2026-06-01 10:00:00 UTC
LogRow Row(int tenths = 1) {
    return {std::chrono::system_clock::time_point(std::chrono::milliseconds(1780308000000)),
            {tenths, 2, 3, 4, 5}};
}

QByteArray Line(const LogRow& row) {
    return QByteArray::fromStdString(CsvLine(row));
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

class TestCsvFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString PathFor(const QString& name) { return dir_.filePath(name); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        qputenv("TZ", "UTC0");
        tzset();
    }

    // A new or empty file gets the header. An existing one is appended to after its last line end:
    // a last line without its line end that can be a cut line of this log is dropped (a power cut
    // leaves `...,249.5,3` for 30.4, or NULs where blocks were not written), with the bytes counted;
    // another program's is kept and ended.
    void existingEnd_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("kept"); // what comes before the new row
        QTest::addColumn<int>("dropped");
        const QByteArray cut = "2026-06-01T12:00:00.042+02:00,23.5,,350.8,249.5,3";
        const QByteArray nuls(4096, '\0');
        QTest::newRow("new file") << false << QByteArray() << Header << 0;
        QTest::newRow("empty file") << true << QByteArray() << Header << 0;
        QTest::newRow("rows kept") << true << Old << Old << 0;
        QTest::newRow("cut row") << true << Old + cut << Old << int(cut.size());
        QTest::newRow("cut in the time") << true << Old + "2026-01-01T00:0" << Old << 15;
        QTest::newRow("cut after a comma") << true << Old + cut.left(35) << Old << 35;
        // A whole degree is written without its tenth ("25"), so a cell may end after its digits.
        QTest::newRow("cut after a whole value")
            << true << Old + "2026-06-01T12:00:00.042+02:00,25,2" << Old << 34;
        // Which digits were lost cannot be told: "30.4" could have been "30.45"... not here, but the
        // row's end cannot be told from a cut one.
        QTest::newRow("row without its line end")
            << true << Old + "2026-01-01T00:00:01.000+00:00,1.0,2.0,3.0,4.0,5.0" << Old << 49;
        QTest::newRow("NUL tail") << true << Old + nuls << Old << 4096;
        QTest::newRow("cut row, then NULs") << true << Old + cut.left(20) + nuls << Old << 20 + 4096;
        QTest::newRow("NULs, then a cut row") << true << Old + nuls + cut << Old << 4096 + int(cut.size());
        QTest::newRow("only NULs") << true << nuls << Header << 4096;
        QTest::newRow("cut header") << true << QByteArray("time,CH1,CH") << Header << 11;
        QTest::newRow("NULs within the rows stay")
            << true << Old + QByteArray(3, '\0') + "\n" + Old << Old + QByteArray(3, '\0') + "\n" + Old << 0;
        QTest::newRow("another program's last line")
            << true << QByteArray("a,b\n1,2") << QByteArray("a,b\n1,2\n") << 0;
        QTest::newRow("another program's dates")
            << true << QByteArray("day,t\n2024-01-01,12.5") << QByteArray("day,t\n2024-01-01,12.5\n") << 0;
        const QByteArray longLine = "2026-01-01T00:00:00.000+00:00" + QByteArray(",1.0").repeated(30);
        QTest::newRow("longer than any row") << true << Old + longLine << Old + longLine + "\n" << 0;
        QTest::newRow("long NUL tail, then another program's line")
            << true << Old + QByteArray(20000, '\0') + "x" << Old + QByteArray(20000, '\0') + "x\n"
            << 0;
    }
    void existingEnd() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, kept);
        QFETCH(int, dropped);
        const QString path = PathFor(QStringLiteral("end-%1.csv").arg(QTest::currentDataTag()));
        if (exists) QVERIFY(Write(path, before));
        CsvFile file;
        const CsvResult opened = file.Open(Native(path));
        QVERIFY(opened.ok());
        QCOMPARE(int(opened.dropped), dropped);
        QVERIFY(file.Append(Row()).ok());
        // Written through to the system at once: another reader sees the row before the close.
        QCOMPARE(Read(path), kept + Line(Row()));
    }

    // The limits column: a file made or left empty gets it when asked; an existing one keeps its own
    // header's columns. A cut line of a file with the column, its limits cell included, is dropped
    // as any other; a last line whose limits cell no log writes is kept.
    void limitsColumn_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QByteArray>("kept"); // what comes before the new row
        QTest::addColumn<int>("dropped");
        QTest::addColumn<bool>("column"); // the file has the limits column
        const QByteArray marked = "time,CH1,CH2,CH3,CH4,device_temp,limits\n";
        const QByteArray rows = marked + "2026-01-01T00:00:00.000+00:00,1,2,3,4,5,\n";
        const QByteArray row = "2026-06-01T12:00:00.042+02:00,35.1,,,,30";
        QTest::newRow("new file asked") << QByteArray() << true << marked << 0 << true;
        QTest::newRow("rows kept, none asked") << rows << false << rows << 0 << true;
        QTest::newRow("header with a CR")
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,limits\r\n") << false
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,limits\r\n") << 0 << true;
        QTest::newRow("plain file, asked") << Old << true << Old << 0 << false;
        QTest::newRow("cut in the limits cell")
            << rows + row + ",CH1 hi" << false << rows << int(row.size()) + 7 << true;
        QTest::newRow("cut after a mark's semicolon")
            << rows + row + ",CH1 high;" << false << rows << int(row.size()) + 10 << true;
        QTest::newRow("cut after the limits comma")
            << rows + row + "," << false << rows << int(row.size()) + 1 << true;
        QTest::newRow("cut header with the column, none asked")
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,lim") << false << Header << 36 << false;
        QTest::newRow("cut header with the column, asked")
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,lim") << true << marked << 36 << true;
        QTest::newRow("a mark no log writes")
            << rows + row + ",CH5 high" << false << rows + row + ",CH5 high\n"
            << 0 << true;
        QTest::newRow("a seventh cell") << rows + row + ",,x" << false << rows + row + ",,x\n" << 0 << true;
    }
    void limitsColumn() {
        QFETCH(QByteArray, before);
        QFETCH(bool, ask);
        QFETCH(QByteArray, kept);
        QFETCH(int, dropped);
        QFETCH(bool, column);
        const QString path = PathFor(QStringLiteral("limits-%1.csv").arg(QTest::currentDataTag()));
        if (!before.isEmpty()) QVERIFY(Write(path, before));
        CsvFile file;
        const CsvResult opened = file.Open(Native(path), ask);
        QVERIFY(opened.ok());
        QCOMPARE(int(opened.dropped), dropped);
        QCOMPARE(file.HasLimitsColumn(), column);
        QVERIFY(file.Append(Row(), "CH1 high").ok());
        const QByteArray line =
            column ? QByteArray::fromStdString(CsvLineWithLimits(Row(), "CH1 high")) : Line(Row());
        QCOMPARE(Read(path), kept + line);
    }
    // A file made anew at the path is asked for the column as the first was.
    // The station column is asked for, never taken from the file: a log of this tool whose header
    // has it when not asked, or lacks it when asked, is refused and left as it is; a cut row of a
    // log with it is dropped as any other.
    void stationColumn_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("station");
        QTest::addColumn<bool>("limits");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QByteArray>("kept"); // what comes before the new row
        const QByteArray stations = "time,station,CH1,CH2,CH3,CH4,device_temp\n";
        const QByteArray stationsLimits = "time,station,CH1,CH2,CH3,CH4,device_temp,limits\n";
        const QByteArray row = "2026-01-01T00:00:00.000+00:00,3,1.0,2.0,3.0,4.0,5.0\n";
        QTest::newRow("new file") << QByteArray() << true << false << false << stations;
        QTest::newRow("new file with limits") << QByteArray() << true << true << false << stationsLimits;
        QTest::newRow("appended") << stations + row << true << false << false << stations + row;
        QTest::newRow("cut row dropped")
            << stations + row + row.left(33) << true << false << false << stations + row;
        QTest::newRow("cut after the station's value cells")
            << stations + row + row.left(50) << true << false << false << stations + row;
        QTest::newRow("cut header dropped") << stations.left(12) << true << false << false << stations;
        QTest::newRow("limits kept") << stationsLimits << true << false << false << stationsLimits;
        QTest::newRow("old header, stations asked") << Old << true << false << true << Old;
        QTest::newRow("old header with limits, stations asked")
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,limits\n") << true << false << true
            << QByteArray("time,CH1,CH2,CH3,CH4,device_temp,limits\n");
        QTest::newRow("stations header, one asked")
            << stations + row << false << false << true << stations + row;
        QTest::newRow("refused with a cut row left alone")
            << stations + row.left(20) << false << false << true << stations + row.left(20);
        QTest::newRow("another program's file")
            << QByteArray("a,b\n1,2\n") << true << false << false << QByteArray("a,b\n1,2\n");
    }
    void stationColumn() {
        QFETCH(QByteArray, before);
        QFETCH(bool, station);
        QFETCH(bool, limits);
        QFETCH(bool, refused);
        QFETCH(QByteArray, kept);
        const QString path = PathFor(QStringLiteral("station-%1.csv").arg(QTest::currentDataTag()));
        if (!before.isEmpty()) QVERIFY(Write(path, before));
        CsvFile file;
        const CsvResult opened = file.Open(Native(path), limits, station);
        if (refused) {
            QCOMPARE(opened.fault, CsvFault::OtherHeader);
            QVERIFY(!file.IsOpen());
            QCOMPARE(Read(path), kept);
            return;
        }
        QVERIFY(opened.ok());
        QCOMPARE(file.HasStationColumn(), station);
        LogRow row = Row();
        row.station = 7;
        QVERIFY(file.Append(row).ok());
        QByteArray line =
            QByteArray::fromStdString(CsvLine(row, CsvColumns{station, file.HasLimitsColumn()}, {}));
        QCOMPARE(Read(path), kept + line);
        QVERIFY(line.startsWith("2026-06-01T10:00:00.000+00:00,7,0.1,0.2,"));
    }

    void limitsColumnReopened() {
        const QString path = PathFor(QStringLiteral("limits-moved.csv"));
        CsvFile file;
        QVERIFY(file.Open(Native(path), true).ok());
        QVERIFY(file.Append(Row(), "").ok());
        QVERIFY(QFile::remove(path));
        const CsvResult r = file.Append(Row(6), "CH1 low");
        QVERIFY(r.ok() && r.reopened);
        QVERIFY(file.HasLimitsColumn());
        QCOMPARE(Read(path), "time,CH1,CH2,CH3,CH4,device_temp,limits\n" +
                                 QByteArray::fromStdString(CsvLineWithLimits(Row(6), "CH1 low")));
    }

    // Only a regular file, a new one or a link to a regular file; the rest are refused for what
    // they are, before they are opened.
    void refused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("error");
        QTest::newRow("folder") << "folder" << int(CsvFault::Folder) << 0;
        QTest::newRow("named pipe") << "fifo" << int(CsvFault::Fifo) << 0;
        QTest::newRow("link to a named pipe") << "link to fifo" << int(CsvFault::Fifo) << 0;
        QTest::newRow("link to a device") << "link to device" << int(CsvFault::Device) << 0;
        QTest::newRow("socket") << "socket" << int(CsvFault::Socket) << 0;
        QTest::newRow("missing folder") << "missing folder" << int(CsvFault::System) << ENOENT;
        QTest::newRow("below a file") << "below a file" << int(CsvFault::System) << ENOTDIR;
    }
    void refused() {
        QFETCH(QString, kind);
        QFETCH(int, fault);
        QFETCH(int, error);
        const QString base =
            PathFor(QStringLiteral("refused-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        QString path = base;
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "fifo" || kind == "link to fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(base + ".fifo").constData(), 0600) == 0);
            path = base + ".fifo";
            if (kind == "link to fifo") {
                QVERIFY(QFile::link(base + ".fifo", base));
                path = base;
            }
        } else if (kind == "link to device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (kind == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            QVERIFY(name.size() < qsizetype(sizeof addr.sun_path));
            std::memcpy(addr.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
            QVERIFY(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
            ::close(s);
        } else if (kind == "missing folder") {
            path = base + "/no/such.csv";
        } else if (kind == "below a file") {
            QVERIFY(Write(base, "x"));
            path = base + "/x.csv";
        }
        struct stat before {};
        const bool existed = ::stat(QFile::encodeName(path).constData(), &before) == 0;
        CsvFile file;
        const CsvResult r = file.Open(Native(path));
        QCOMPARE(int(r.fault), fault);
        QCOMPARE(r.error, error);
        QVERIFY(!file.IsOpen());
        QVERIFY(!file.Append(Row()).ok());
        // Nothing made or changed where the path led.
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after) == 0, existed);
        if (existed) {
            QCOMPARE(after.st_mode, before.st_mode);
            QCOMPARE(after.st_size, before.st_size);
        }
    }
    void linkToARegularFile() {
        const QString target = PathFor(QStringLiteral("target.csv"));
        QVERIFY(Write(target, Old));
        const QString link = PathFor(QStringLiteral("link.csv"));
        QVERIFY(QFile::link(target, link));
        CsvFile file;
        QVERIFY(file.Open(Native(link)).ok());
        QVERIFY(file.Append(Row()).ok());
        QVERIFY(file.Append(Row(7)).ok()); // the link still names the file: no new file
        QCOMPARE(Read(target), Old + Line(Row()) + Line(Row(7)));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A second writer is refused while the first logs, and names who holds the file; the file is
    // left as it was (not even its end mended).
    void oneWriterAtATime() {
        const QString path = PathFor(QStringLiteral("shared.csv"));
        CsvFile first;
        QVERIFY(first.Open(Native(path)).ok());
        QVERIFY(first.Append(Row()).ok());
        const QByteArray written = Read(path);
        CsvFile second;
        const CsvResult r = second.Open(Native(path));
        QCOMPARE(int(r.fault), int(CsvFault::Locked));
        QCOMPARE(r.holder, long(::getpid()));
        QVERIFY(!LockHolderName(r.holder).empty());
        QVERIFY(!second.IsOpen());
        QCOMPARE(Read(path), written);
        QVERIFY(first.Close().ok());
        QVERIFY(second.Open(Native(path)).ok());
        QVERIFY(second.Append(Row(9)).ok());
        QCOMPARE(Read(path), written + Line(Row(9)));
    }

    // A full disk (here a file size limit, which cuts the write as a full disk does) that takes only
    // part of a row: the part is undone, and the next row, once there is room, stands alone.
    void shortWriteUndone_data() {
        QTest::addColumn<int>("room"); // bytes left for the row
        QTest::newRow("part of the row") << 10;
        QTest::newRow("all but the line end") << int(Line(Row()).size()) - 1;
        QTest::newRow("nothing") << 0;
    }
    void shortWriteUndone() {
        QFETCH(int, room);
        const QString path = PathFor(QStringLiteral("full-%1.csv").arg(room));
        QVERIFY(Write(path, Old));
        CsvFile file;
        QVERIFY(file.Open(Native(path)).ok());
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = static_cast<rlim_t>(Old.size() + room);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const CsvResult r = file.Append(Row());
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(int(r.fault), int(CsvFault::System));
        QCOMPARE(r.error, EFBIG);
        QCOMPARE(Read(path), Old);
        QVERIFY(file.Append(Row(8)).ok());
        QCOMPARE(Read(path), Old + Line(Row(8)));
    }

    // The path no longer names the open file: the row goes to a file opened anew at the path (a
    // new one gets the header), never to the one the user no longer finds there; a folder in its
    // place cannot take rows, and says so.
    void pathChanged_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QByteArray>("atPath"); // before the row; empty: the row is refused
        QTest::newRow("deleted") << "delete" << Header;
        QTest::newRow("renamed") << "rename" << Header;
        QTest::newRow("replaced by another log") << "replace" << Old;
        QTest::newRow("replaced by a folder") << "folder" << QByteArray();
    }
    void pathChanged() {
        QFETCH(QString, change);
        QFETCH(QByteArray, atPath);
        const QString path = PathFor(QStringLiteral("moved-%1.csv").arg(change));
        const QString aside = path + ".old";
        CsvFile file;
        QVERIFY(file.Open(Native(path)).ok());
        QVERIFY(file.Append(Row()).ok());
        if (change == "delete") {
            QVERIFY(QFile::remove(path));
        } else if (change == "rename") {
            QVERIFY(QFile::rename(path, aside));
        } else if (change == "replace") {
            QVERIFY(Write(aside + ".new", Old));
            QVERIFY(::rename(QFile::encodeName(aside + ".new").constData(),
                             QFile::encodeName(path).constData()) == 0);
        } else {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        }
        const CsvResult r = file.Append(Row(6));
        QVERIFY(r.reopened);
        if (atPath.isEmpty()) {
            QCOMPARE(int(r.fault), int(CsvFault::Folder));
            QVERIFY(!file.IsOpen());
            return;
        }
        QVERIFY(r.ok());
        QCOMPARE(Read(path), atPath + Line(Row(6)));
        if (change == "rename") QCOMPARE(Read(aside), Header + Line(Row()));
        // Logging goes on in the file now at the path, without opening it again.
        const CsvResult next = file.Append(Row(7));
        QVERIFY(next.ok() && !next.reopened);
        QCOMPARE(Read(path), atPath + Line(Row(6)) + Line(Row(7)));
    }

    // A sync hands over what was written since the last one; with nothing new it does nothing.
    void syncs() {
        CsvFile file;
        QVERIFY(file.Open(Native(PathFor(QStringLiteral("sync.csv")))).ok());
        QVERIFY(file.Sync().ok());
        QCOMPARE(file.SyncCount(), std::size_t{1}); // the header
        QVERIFY(file.Sync().ok());
        QCOMPARE(file.SyncCount(), std::size_t{1});
        QVERIFY(file.Append(Row()).ok());
        QVERIFY(file.Close().ok());
        QCOMPARE(file.SyncCount(), std::size_t{2});
    }
};

QTEST_GUILESS_MAIN(TestCsvFile)
#include "test_csvfile.moc"
