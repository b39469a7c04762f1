// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles from the window's File menu, on the recording serial layer and virtual time against a
// scripted module: the document saved, the frames an apply sends in their order, the read-back's
// differences, a request that fails, and files that are refused before anything is sent.
#include "app/window/frmMain.h"
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "device/registers.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "profile/profile.h"
#include "profile/writes.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

constexpr int Port = 1;

QString Hex(const tk86::ByteArray& bytes) {
    return QString::fromStdString(tk86::GetHEXString(bytes));
}

tk86::ByteArray WithCrc(tk86::ByteArray b) {
    std::uint8_t lo = 0, hi = 0;
    tk86::GetCRC(b, static_cast<int>(b.size()), lo, hi);
    b.push_back(lo);
    b.push_back(hi);
    return b;
}

// A module at station 1 that holds registers and answers reads (03) and writes (06, 10h). A request
// at a register of `refuse` gets exception 02, one at a register of `mute` no reply; a write to a
// register of `keep` is echoed and not stored.
struct ScriptedModule {
    std::map<std::uint16_t, std::uint16_t> regs;
    std::set<std::uint16_t> refuse, mute, keep;

    std::optional<tk86::FakeSerialLib::Reply> Answer(const tk86::ByteArray& w) {
        if (w.size() < 8 || w[0] != 1) return std::nullopt;
        const auto reg = static_cast<std::uint16_t>(w[2] << 8 | w[3]);
        if (mute.count(reg)) return std::nullopt;
        if (refuse.count(reg))
            return tk86::FakeSerialLib::Reply{
                WithCrc({w[0], static_cast<std::uint8_t>(w[1] | 0x80), 2}), 20, {}};
        const auto n = static_cast<std::uint16_t>(w[4] << 8 | w[5]);
        tk86::ByteArray reply;
        if (w[1] == tk86::Func::ReadHolding) {
            reply = {w[0], w[1], static_cast<std::uint8_t>(2 * n)};
            for (std::uint16_t i = 0; i < n; ++i) {
                const std::uint16_t v = regs[static_cast<std::uint16_t>(reg + i)];
                reply.push_back(static_cast<std::uint8_t>(v >> 8));
                reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
            }
        } else {
            const std::uint16_t count = w[1] == tk86::Func::WriteSingle ? 1 : n;
            for (std::uint16_t i = 0; i < count; ++i) {
                const std::size_t at = w[1] == tk86::Func::WriteSingle ? 4 : 7 + 2u * i;
                if (!keep.count(static_cast<std::uint16_t>(reg + i)))
                    regs[static_cast<std::uint16_t>(reg + i)] =
                        static_cast<std::uint16_t>(w[at] << 8 | w[at + 1]);
            }
            reply.assign(w.begin(), w.begin() + 6);
        }
        return tk86::FakeSerialLib::Reply{WithCrc(reply), 20, {}};
    }
};

// PT100, K, K, N; -0.5, 0, 1.2, 0; 19200 bit/s, 2 stop bits, even parity; station 1.
ScriptedModule Module() {
    ScriptedModule m;
    const std::uint16_t types[] = {0x00, 0x10, 0x10, 0x17};
    const std::int16_t offsets[] = {-5, 0, 12, 0};
    for (int i = 0; i < 4; ++i) {
        m.regs[static_cast<std::uint16_t>(tk86::Reg::SensorType + i)] = types[i];
        m.regs[static_cast<std::uint16_t>(tk86::Reg::Offset + i)] = static_cast<std::uint16_t>(offsets[i]);
    }
    m.regs[tk86::Reg::BaudIndex] = 6;
    m.regs[tk86::Reg::StopBitsIndex] = 2;
    m.regs[tk86::Reg::ParityIndex] = 2;
    m.regs[tk86::Reg::StationAddress] = 1;
    return m;
}

tk86::profile::Settings ModuleSettings(bool withAddress) {
    tk86::profile::Settings s;
    s.types = {0x00, 0x10, 0x10, 0x17};
    s.offsets = {-5, 0, 12, 0};
    s.baudIndex = 6;
    s.stopIndex = 2;
    s.parityIndex = 2;
    if (withAddress) s.address = 1;
    return s;
}

// The reads of a profile at station 1, as frames.
QStringList ReadFrames(bool withAddress) {
    QStringList out;
    const std::pair<std::uint16_t, std::uint16_t> reads[] = {
        {tk86::Reg::SensorType, 4},    {tk86::Reg::Offset, 4},      {tk86::Reg::BaudIndex, 1},
        {tk86::Reg::StopBitsIndex, 1}, {tk86::Reg::ParityIndex, 1}, {tk86::Reg::StationAddress, 1}};
    for (const auto& [reg, count] : reads)
        if (reg != tk86::Reg::StationAddress || withAddress)
            out << Hex(tk86::profile::ReadFrame(1, reg, count));
    return out;
}

} // namespace

class TestProfileWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    frmMain* w_ = nullptr;
    ScriptedModule module_;
    QTemporaryDir dir_;
    QString path_;             // what the file dialogs answer
    bool withAddress_ = false; // what the save question's box is ticked to
    QStringList questions_;    // the questions asked
    bool answer_ = true;

    QStringList Frames() const {
        QStringList out;
        for (const tk86::ByteArray& b : fx_->lib.Writes(Port))
            out << Hex(b);
        return out;
    }
    void Trigger(const char* action) {
        QAction* a = w_->findChild<QAction*>(action);
        QVERIFY(a && a->isEnabled());
        a->trigger();
        // Every request's reply comes within its wait; the run ends within a few seconds.
        QVERIFY(fx_->clock.AdvanceUntil([this] { return !w_->Busy(); }, 30000));
    }
    QString Messages() const { return fx_->Texts().join('|'); }
    void WriteFile(const QByteArray& content) {
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath("module.json");
        QFile::remove(path_);
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPort(Port);
        module_ = Module();
        fx_->lib.SetResponder(Port, [this](const tk86::ByteArray& w, int) { return module_.Answer(w); });
        tk86::SetSaveFileHook([this](const QString&, const QString&) { return path_; });
        tk86::SetOpenFileHook([this](const QString&, const QString&) { return path_; });
        questions_.clear();
        answer_ = true;
        withAddress_ = false;
        tk86::SetQuestionHook([this](const QString& text, const QString&, const QString&, bool* checked) {
            questions_ << text;
            if (checked) *checked = withAddress_;
            return answer_;
        });
        w_ = fx_->MakeWindow();
        // Closed: no profile can be read or written.
        QVERIFY(!w_->findChild<QAction*>("actionSaveProfile")->isEnabled());
        QVERIFY(!w_->findChild<QAction*>("actionApplyProfile")->isEnabled());
        tests::Set(w_, "ComboPort#0;Combt#5;Slaveaddr=1");
        w_->findChild<QPushButton*>("cmdOpenPort")->click();
        QVERIFY(w_->PortIsOpen());
        fx_->lib.ClearWritten(Port);
    }

    void cleanup() {
        tk86::SetSaveFileHook({});
        tk86::SetOpenFileHook({});
        tk86::SetQuestionHook({});
        fx_.reset();
    }

    // The module's settings, read one request at a time, saved as tk86-cli saves them; the address
    // only with the box ticked.
    void save_data() {
        QTest::addColumn<bool>("withAddress");
        QTest::newRow("without the address") << false;
        QTest::newRow("with the address") << true;
    }
    void save() {
        QFETCH(bool, withAddress);
        withAddress_ = withAddress;
        Trigger("actionSaveProfile");
        QCOMPARE(Messages(), QString());
        QCOMPARE(Frames(), ReadFrames(withAddress));
        QFile f(path_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray doc = f.readAll();
        QCOMPARE(doc, tk86::profile::ToJson(ModuleSettings(withAddress)));
        QCOMPARE(tk86::profile::FromJson(doc).settings, std::optional(ModuleSettings(withAddress)));
        // Each read showed in the monitor and its fields.
        QCOMPARE(w_->MonitorText().count("发送: "), ReadFrames(withAddress).size());
        QCOMPARE(tests::Show(w_, "IN_Type1#;usart_PS#"), QString("IN_Type1#0;usart_PS#2"));
    }

    // The first read that fails ends the save: nothing more is sent, no file is written, and the
    // message names the field and what it came to.
    void failedRead_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<QString>("how"); // refuse, mute, unknown
        QTest::addColumn<int>("sent");
        QTest::addColumn<QString>("message");
        QTest::newRow("exception") << int(tk86::Reg::Offset) << "refuse" << 2
                                   << "保存失败: 读取 offsets: 异常应答 02: 非法数据地址\n未写入文件。";
        QTest::newRow("no reply") << int(tk86::Reg::BaudIndex) << "mute" << 3
                                  << "保存失败: 读取 baud: 无应答\n未写入文件。";
        QTest::newRow("a code no profile holds")
            << int(tk86::Reg::SensorType + 1) << "unknown" << 5
            << "保存失败: channels[1].type: the module holds 0x0110, an unknown sensor code\n未写入文件。";
    }
    void failedRead() {
        QFETCH(int, reg);
        QFETCH(QString, how);
        QFETCH(int, sent);
        QFETCH(QString, message);
        const auto r = static_cast<std::uint16_t>(reg);
        if (how == "refuse") module_.refuse.insert(r);
        if (how == "mute") module_.mute.insert(r);
        if (how == "unknown") module_.regs[r] = 0x0110;
        Trigger("actionSaveProfile");
        QCOMPARE(Messages(), message);
        QCOMPARE(Frames(), ReadFrames(false).mid(0, sent));
        QVERIFY(!QFile::exists(path_));
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList());
    }

    // The confirmation lists every field; the writes go out in the plan's order (the address last),
    // then every field is read back and each one that differs is named.
    void apply_data() {
        QTest::addColumn<bool>("keepParity"); // the module does not take the parity
        QTest::addColumn<QString>("message");
        QTest::newRow("all match") << false
                                   << "已写入站 1, 回读全部一致。\n\n新的通信参数和站地址在模块重启后生效。";
        QTest::newRow("parity differs")
            << true
            << "已写入站 1, 回读与配置不一致:\nline.parity: 配置为 ODD, 模块为 EVEN"
               "\n\n新的通信参数和站地址在模块重启后生效。";
    }
    void apply() {
        QFETCH(bool, keepParity);
        QFETCH(QString, message);
        if (keepParity) module_.keep.insert(tk86::Reg::ParityIndex);
        tk86::profile::Settings want;
        want.types = {0x10, 0x10, 0x01, 0x00};
        want.offsets = {3, -128, 127, 0};
        want.baudIndex = 5;
        want.stopIndex = 0;
        want.parityIndex = 1;
        want.address = 1; // the module keeps answering at its old address until it restarts
        WriteFile(tk86::profile::ToJson(want));
        Trigger("actionApplyProfile");
        QCOMPARE(questions_.size(), 1);
        for (const char* line :
             {"channels[0].type: K", "channels[1].offset: -12.8", "channels[2].type: PT1000",
              "line.baud: 9600", "line.stop: 1", "line.parity: ODD", "address: 1"})
            QVERIFY2(questions_[0].contains(line), qPrintable(questions_[0]));
        QStringList expected;
        for (const tk86::profile::Write& x : tk86::profile::PlanWrites(want))
            expected << Hex(tk86::profile::RequestFrame(1, x));
        expected << ReadFrames(true);
        QCOMPARE(Frames(), expected);
        QCOMPARE(Messages(), message);
    }

    // A write that fails stops the rest, and the message says which.
    void failedWrite() {
        module_.refuse.insert(tk86::Reg::Offset);
        WriteFile(tk86::profile::ToJson(ModuleSettings(false)));
        Trigger("actionApplyProfile");
        QCOMPARE(Frames().size(), 2);
        QCOMPARE(Messages(),
                 QString("应用失败: 写入 offsets: 异常应答 02: 非法数据地址\n配置的其余部分未写入。"));
    }

    // A file that is no usable profile is refused before anything is asked or sent.
    void refusedFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("a key given twice") << "twice"
                                           << "不是可用的模块配置: line.baud: given twice";
        QTest::newRow("not JSON") << "text"
                                  << "不是可用的模块配置: not JSON: illegal value at byte 1";
        QTest::newRow("a named pipe") << "fifo"
                                      << "无法读取: 目标是命名管道 (FIFO), 不是普通文件";
        QTest::newRow("beyond 1 MB") << "large"
                                     << "无法读取: 文件大于 1 MB, 不是模块配置";
    }
    void refusedFile() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        if (kind == "twice")
            WriteFile(R"({"format":"tk86-profile","version":1,"channels":[{"type":"K","offset":0},)"
                      R"({"type":"K","offset":0},{"type":"K","offset":0},{"type":"K","offset":0}],)"
                      R"("line":{"baud":9600,"stop":1,"parity":"NONE","baud":19200}})");
        if (kind == "text") WriteFile("x");
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
        if (kind == "large") WriteFile(QByteArray(1024 * 1024 + 1, ' '));
        Trigger("actionApplyProfile");
        QCOMPARE(Messages(), message);
        QVERIFY(questions_.isEmpty());
        QVERIFY(Frames().isEmpty());
    }

    // The port closed while a run goes ends it: nothing is saved, and the message names the read.
    void portClosedMidway() {
        w_->findChild<QAction*>("actionSaveProfile")->trigger();
        QVERIFY(fx_->clock.AdvanceUntil([this] { return Frames().size() == 2; }, 30000));
        w_->findChild<QPushButton*>("cmdClosePort")->click();
        QVERIFY(fx_->clock.AdvanceUntil([this] { return !w_->Busy(); }, 30000));
        QCOMPARE(Messages(), QString("保存失败: 读取 offsets: 串口已关闭\n未写入文件。"));
        QVERIFY(!QFile::exists(path_));
        QCOMPARE(Frames().size(), 2);
    }

    // The window closed while a run goes: nothing more is sent, and nothing is told.
    void windowClosedMidway() {
        w_->findChild<QAction*>("actionSaveProfile")->trigger();
        QVERIFY(fx_->clock.AdvanceUntil([this] { return Frames().size() == 2; }, 30000));
        w_->close();
        fx_->clock.Advance(5000);
        QCOMPARE(Frames().size(), 2);
        QCOMPARE(Messages(), QString());
        QVERIFY(!QFile::exists(path_));
    }

    // A button pressed while a run goes waits for its end, and goes out after it; the menu entries
    // are disabled meanwhile.
    void pressWaits() {
        QAction* save = w_->findChild<QAction*>("actionSaveProfile");
        save->trigger();
        QVERIFY(!save->isEnabled());
        fx_->clock.Advance(30);
        w_->findChild<QPushButton*>("Command12")->click();
        QVERIFY(fx_->clock.AdvanceUntil([this] { return Frames().size() == 6; }, 30000));
        QCOMPARE(Frames().mid(0, 5), ReadFrames(false));
        QCOMPARE(Frames().last(), QString("01 03 00 28 00 04 C4 01"));
        QVERIFY(save->isEnabled());
        QCOMPARE(Messages(), QString());
    }
};

QTEST_MAIN(TestProfileWindow)
#include "test_profile_window.moc"
