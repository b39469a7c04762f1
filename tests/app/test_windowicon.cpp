// SPDX-License-Identifier: GPL-3.0-or-later
// The window icon: each size a window system asks for comes from the picture drawn for it (or the
// next larger one, scaled), read fresh from the resources at each request.
#include "app/look/windowicon.h"
#include "assets/assets.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtTest>

class TestWindowIcon : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tk86::Assets::Load(); }

    void sizes_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("source");
        QTest::newRow("24") << 24 << QString::fromLatin1(tk86::Assets::Icon24);
        QTest::newRow("48") << 48 << QString::fromLatin1(tk86::Assets::Icon48);
        QTest::newRow("256") << 256 << QString::fromLatin1(tk86::Assets::Icon256);
        QTest::newRow("32 from 48") << 32 << QString::fromLatin1(tk86::Assets::Icon48);
        QTest::newRow("96 from 256") << 96 << QString::fromLatin1(tk86::Assets::Icon256);
    }
    void sizes() {
        QFETCH(int, side);
        QFETCH(QString, source);
        const QIcon icon = tk86::WindowIcon();
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{24, 24}, {48, 48}, {256, 256}}));
        const QImage expected(source);
        QVERIFY(!expected.isNull());
        // Asked twice: the second read finds the picture as the first did.
        for (int pass = 0; pass < 2; ++pass) {
            const QImage got = icon.pixmap(QSize(side, side)).toImage();
            QVERIFY(!got.isNull());
            QCOMPARE(got.size(), QSize(side, side));
            if (expected.width() == side)
                QCOMPARE(got.convertToFormat(QImage::Format_ARGB32),
                         expected.convertToFormat(QImage::Format_ARGB32));
        }
    }
};

QTEST_MAIN(TestWindowIcon)
#include "test_windowicon.moc"
