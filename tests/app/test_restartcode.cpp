// SPDX-License-Identifier: GPL-3.0-or-later
// The window's restart code setting as the load reads it: a value that is not four hex digits, text
// or not, leaves the default and gets its line on standard error.
#include "platform/settings.h"
#include "tests/support/windowfixture.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtTest>
#include <memory>
#include <unistd.h>

class TestRestartCode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("TK86_PORTS", "/dev/fake-a"); }

    void toldOnStandardError_data() {
        QTest::addColumn<QByteArray>("line"); // in [Config]; empty: none
        QTest::addColumn<QString>("told");    // empty: nothing
        QTest::newRow("absent") << QByteArray() << "";
        QTest::newRow("good") << QByteArray("RestartCode=BEEF") << "";
        QTest::newRow("not hex") << QByteArray("RestartCode=XYZW")
                                 << "tk86: setting RestartCode \"XYZW\" is not four hex digits; using A55A";
        QTest::newRow("a list") << QByteArray("RestartCode=A5, 5A")
                                << "tk86: setting RestartCode is not text; using A55A";
    }
    void toldOnStandardError() {
        QFETCH(QByteArray, line);
        QFETCH(QString, told);
        WindowFixture fx;
        const QString path = tk86::SettingsFilePath(tk86::ExecutableBaseName());
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile ini(path);
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[Config]\n" + line + "\n");
        }
        QTemporaryFile err;
        QVERIFY(err.open());
        std::fflush(stderr);
        const int saved = ::dup(2);
        ::dup2(err.handle(), 2);
        fx.MakeWindow();
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        err.seek(0);
        const QString got = QString::fromUtf8(err.readAll());
        if (told.isEmpty())
            QVERIFY2(!got.contains("RestartCode"), qPrintable(got));
        else
            QVERIFY2(got.contains(told + '\n'), qPrintable(got));
    }
};

QTEST_MAIN(TestRestartCode)
#include "test_restartcode.moc"
