// SPDX-License-Identifier: GPL-3.0-or-later
// 文件 -> 保存通信记录 and what it must not do: replace a named pipe, or a device node reached through
// a symlink, with a regular file; and the reason of a failed save in the window's language, never
// "未知错误" when the system told why.
#include "app/startup/language.h"
#include "platform/filedialog.h"
#include "serial/portmap.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

class TestSaveLog : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    frmMain* w_ = nullptr;

    void Save(const QString& path) {
        tk86::SetSaveFileHook([path](const QString&, const QString&) { return path; });
        tests::Ctl<QAction>(w_, "actionSaveLog")->trigger();
    }

private slots:
    void initTestCase() {
        qputenv("TK86_PORTS", "/dev/fake-a");
        tk86::PortMap::Refresh();
    }
    void init() {
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPorts({1});
        w_ = fx_->MakeWindow();
        w_->AddMonitorLine(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));
    }
    void cleanup() {
        tk86::SetSaveFileHook({});
        tk86::UseLanguage(tk86::Language::Chinese);
        fx_.reset();
    }

    // Refused before anything is opened, with the reason; what was there stays as it was.
    void onlyARegularFileIsReplaced_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe") << "fifo"
                                    << "目标是命名管道 (FIFO), 不是普通文件";
        QTest::newRow("device node through a symlink") << "device link"
                                                       << "目标是设备, 不是普通文件";
        QTest::newRow("symlink to nothing") << "dangling"
                                            << "目标是指向不存在之处的符号链接";
        QTest::newRow("folder") << "folder"
                                << "目标是文件夹, 不是普通文件";
    }
    void onlyARegularFileIsReplaced() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("log.txt");
        const QString node = dir.filePath("node");
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "device link") {
            // A node of this test's own (the null device's numbers): no real device is at stake.
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("device nodes may not be made by this user");
            QVERIFY(QFile::link(node, path));
        }
        if (kind == "dangling") QVERIFY(QFile::link(node, path));
        if (kind == "folder") QVERIFY(QDir().mkdir(path));
        Save(path);
        QCOMPARE(fx_->messages.size(), qsizetype(1));
        QCOMPARE(fx_->messages[0].text, "保存失败: " + reason);
        struct stat st {};
        if (kind == "fifo")
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        if (kind == "device link")
            QVERIFY(::lstat(QFile::encodeName(node).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        if (kind == "dangling") QVERIFY(!QFileInfo::exists(node));
        if (kind == "folder") QVERIFY(QFileInfo(path).isDir());
    }

    // A save that could not be written says why in either language: the system's reason, not
    // Qt's "Unknown error" (未知错误 in the Chinese catalogue).
    void failedSaveSaysWhy_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("中文") << false;
        QTest::newRow("English") << true;
    }
    void failedSaveSaysWhy() {
        QFETCH(bool, english);
        tk86::UseLanguage(english ? tk86::Language::English : tk86::Language::Chinese);
        QTemporaryDir dir;
        for (int i = 0; i < 200; ++i) // a log longer than the files this process may write
            w_->AddMonitorLine(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        small.rlim_cur = 1024;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        Save(dir.filePath("log.txt"));
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(fx_->messages.size(), qsizetype(1));
        const QString text = fx_->messages[0].text;
        QVERIFY2(!text.contains("未知错误") && !text.contains("Unknown error"), qPrintable(text));
        QVERIFY2(text.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(text));
    }
};

QTEST_MAIN(TestSaveLog)
#include "test_savelog.moc"
