// SPDX-License-Identifier: GPL-3.0-or-later
// What the monitor shows: after entries came one by one, each drawing only its own rows (the rows on
// screen moved, the band under a widget in front of the box drawn anew), the same pixels as the whole
// box drawn afresh by Qt itself, with the view following the end, after it was scrolled back, and with
// a selection; rows copied from the glyphs drawn before (the box's glyph sheet) the very pixels Qt
// draws, in several fonts, for every kind of line and at every place the view puts a row; and no row
// drawn from glyphs kept from before the log was cleared, its font or colours changed, its oldest
// lines dropped or its headings' language switched.
#include "app/look/winfonts.h"
#include "app/monitor/monitorbox.h"
#include "assets/assets.h"

#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;
using tk86::MonitorBox;

namespace {

// Both images below without what covers the viewport (the button in front of it).
QImage Uncovered(QImage image, const QRect& covered) {
    for (int y = covered.top(); y <= covered.bottom(); ++y)
        for (int x = covered.left(); x <= covered.right(); ++x)
            if (image.rect().contains(x, y)) image.setPixel(x, y, 0);
    return image;
}

// What the window shows of a part of it now, as the platform has it.
QImage Shown(QWidget& window, const QRect& part) {
    QWindow* handle = window.windowHandle();
    return handle->screen()
        ->grabWindow(handle->winId(), part.x(), part.y(), part.width(), part.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// What the window shows of the box's viewport now.
QImage Shown(MonitorBox& box) {
    QWidget* view = box.viewport();
    return Shown(*view->window(), QRect(view->mapTo(view->window(), QPoint()), view->size()));
}

// The viewport drawn afresh, whole, each row of text drawn by Qt itself.
QImage Fresh(MonitorBox& box) {
    box.SetGlyphSheet(false);
    QImage image = box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    box.SetGlyphSheet(true);
    return image;
}

// The viewport drawn afresh from the box's glyph sheet.
QImage FromSheet(MonitorBox& box) {
    return box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A part of the window (the box and the button in front of it) drawn afresh, the box's text by Qt
// itself.
QImage Fresh(QWidget& window, MonitorBox& box, const QRect& part) {
    box.SetGlyphSheet(false);
    QImage image = window.grab(part).toImage().convertToFormat(QImage::Format_RGB32);
    box.SetGlyphSheet(true);
    return image;
}

QString Hex(QRandomGenerator& random, int bytes) {
    QString hex;
    for (int i = 0; i < bytes; ++i)
        hex += u"%1 "_s.arg(random.bounded(256), 2, 16, QChar(u'0')).toUpper();
    return hex.trimmed();
}

// An entry as the window logs them: a heading and a frame, a search's progress, a frame long enough
// to wrap, now and then a time stamp, English headings, Latin text.
QString Entry(QRandomGenerator& random, bool english = false) {
    const QString sent = english ? u"Sent: "_s : u"发送: "_s,
                  received = english ? u"Received: "_s : u"接收: "_s;
    switch (random.bounded(8)) {
    case 0:
        return sent + u"\r\n"_s + Hex(random, 8) + u"\r\n"_s;
    case 1:
        return u"12:%1:07.%2 "_s.arg(random.bounded(60)).arg(random.bounded(1000)) + received + u"\r\n"_s +
               Hex(random, 13) + u"\r\n"_s;
    case 2:
        return u"开始检测: COM%1, %2\r\n"_s.arg(random.bounded(1, 20)).arg(9600 << random.bounded(3));
    case 3:
        return received + u"\r\n"_s + Hex(random, 70) + u"\r\n"_s; // wraps
    case 4:
        return u"Port AVAILABLE, fifo: Wx 17 - \"quoted\" fi ffl\r\n"_s;
    default:
        return received + u"\r\n"_s + Hex(random, random.bounded(1, 25)) + u"\r\n"_s;
    }
}

} // namespace

class TestMonitorPaint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        tk86::Assets::Load(); // the window's font among them
        tk86::InstallFontSubstitutes();
    }

    void entriesOneByOne_data() {
        QTest::addColumn<bool>("covered"); // a button in front of the box's top edge, as "CLR" is
        QTest::addColumn<bool>("scrolledBack");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("wide"); // lines reaching under the button
        QTest::newRow("following the end") << false << false << false << false;
        QTest::newRow("under a button") << true << false << false << false;
        QTest::newRow("under a button, lines reaching under it") << true << false << false << true;
        QTest::newRow("scrolled back") << true << true << false << false;
        QTest::newRow("with a selection") << true << false << true << false;
        QTest::newRow("with a selection, lines reaching under the button") << true << false << true << true;
    }
    void entriesOneByOne() {
        QFETCH(bool, covered);
        QFETCH(bool, scrolledBack);
        QFETCH(bool, selection);
        QFETCH(bool, wide);
        QWidget window;
        window.resize(718, 200);
        auto* box = new MonitorBox(&window);
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPointSizeF(9);
        box->setFont(font);
        box->setGeometry(16, 60, 686, 107);
        box->setPlainText(u"本软件不支持43000波特率\n自动查找功能只能接一个设备\n"_s);
        QRect hidden;
        if (covered) {
            auto* button = new QPushButton(QStringLiteral("CLR"), &window);
            button->setGeometry(624, 47, 55, 22);
            button->raise();
            hidden = QRect(box->viewport()->mapFrom(&window, button->pos()), button->size());
        }
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int i = 0; i < 40; ++i) {
            const QString frame = u"01 03 08 00 FA 00 FB 00 FC 00 FD %1"_s.arg(i, 2, 16, QChar(u'0'));
            box->AppendText(u"接收: \r\n"_s + (wide && i % 3 == 0 ? frame.repeated(4) : frame) + u"\r\n"_s);
            if (!scrolledBack) box->SetCaretPosition(box->Length());
            if (i == 20 && selection) box->SetSelection(box->Length() - 30, box->Length() - 5);
            if (i == 20 && scrolledBack)
                box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() - 3);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(Uncovered(Shown(*box), hidden), Uncovered(Fresh(*box), hidden));
        // The button over the box, as a fresh drawing of both shows it.
        const QRect part = box->geometry().united(QRect(624, 47, 55, 22));
        QTRY_COMPARE(Shown(window, part), Fresh(window, *box, part));
    }

    void sheetRowsAsQtDrawsThem_data() {
        QTest::addColumn<QFont>("font");
        QTest::newRow("the window's font") << tk86::SongFont(9);
        QFont serif(QStringLiteral("Noto Serif CJK SC"));
        serif.setPointSizeF(9);
        QTest::newRow("Noto Serif CJK SC") << serif;
        QFont sans(QStringLiteral("DejaVu Sans")); // kerned, with ligatures
        sans.setPointSizeF(10.5);
        QTest::newRow("DejaVu Sans") << sans;
        QFont mono(QStringLiteral("DejaVu Sans Mono"));
        mono.setPointSizeF(11);
        QTest::newRow("DejaVu Sans Mono") << mono;
        QFont big = tk86::SongFont(20);
        QTest::newRow("the window's font, large") << big;
    }
    void sheetRowsAsQtDrawsThem() {
        QFETCH(QFont, font);
        QWidget window;
        window.resize(718, 200);
        auto* box = new MonitorBox(&window);
        box->setFont(font);
        box->setGeometry(16, 60, 686, 107);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRandomGenerator random(7);
        QString text;
        for (int i = 0; i < 400; ++i)
            text += Entry(random);
        box->AppendText(text);
        // Every place the view puts the rows at: rows fall at each of the fractions of a pixel their
        // height makes.
        QScrollBar* bar = box->verticalScrollBar();
        for (int value = bar->maximum(); value >= 0; value -= 1 + value % 5) {
            bar->setValue(value);
            const QImage a = FromSheet(*box), b = Fresh(*box);
            if (a != b) {
                a.save(u"/tmp/monprof/a.png"_s);
                b.save(u"/tmp/monprof/b.png"_s);
                int n = 0;
                QRect r;
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        if (a.pixel(x, y) != b.pixel(x, y)) {
                            ++n;
                            r |= QRect(x, y, 1, 1);
                        }
                qWarning() << "value" << value << "max" << bar->maximum() << "diff pixels" << n << r;
            }
            QCOMPARE(a, b);
        }
        QTRY_COMPARE(Shown(*box), Fresh(*box));
    }

    void noStaleRows_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("after CLR") << u"clear"_s;
        QTest::newRow("after a font change") << u"font"_s;
        QTest::newRow("after a colour change") << u"colours"_s;
        QTest::newRow("after the oldest lines are dropped") << u"limit"_s;
        QTest::newRow("after the headings' language is switched") << u"language"_s;
    }
    void noStaleRows() {
        QFETCH(QString, change);
        QWidget window;
        window.resize(718, 200);
        auto* box = new MonitorBox(&window);
        box->setFont(tk86::SongFont(9));
        box->setGeometry(16, 60, 686, 107);
        auto* button = new QPushButton(QStringLiteral("CLR"), &window);
        button->setGeometry(624, 47, 55, 22);
        button->raise();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QRandomGenerator random(11);
        const auto log = [&](int entries, bool english) {
            for (int i = 0; i < entries; ++i) {
                // Now and then a frame alone, on a line of its own.
                box->AppendText(i % 3 == 0 ? Hex(random, 1 + i % 20) + u"\r\n"_s : Entry(random, english));
                box->SetCaretPosition(box->Length());
                QCoreApplication::processEvents();
            }
        };
        log(60, false);
        if (change == u"clear") {
            box->setPlainText(u" "_s);
        } else if (change == u"font") {
            QFont other(QStringLiteral("DejaVu Sans"));
            other.setPointSizeF(9);
            box->setFont(other);
        } else if (change == u"colours") {
            QPalette colours = box->palette();
            colours.setColor(QPalette::Text, QColor(20, 40, 160));
            colours.setColor(QPalette::Base, QColor(255, 250, 225));
            box->setPalette(colours);
        } else if (change == u"limit") {
            box->SetLimit(3000); // the oldest lines go at once, and again as entries come
        }
        log(60, change == u"language");
        const QRect part = box->geometry().united(button->geometry());
        QTRY_COMPARE(Shown(window, part), Fresh(window, *box, part));
    }
};

QTEST_MAIN(TestMonitorPaint)
#include "test_monitorpaint.moc"
