// SPDX-License-Identifier: GPL-3.0-or-later
// What the monitor shows after entries came one by one, each drawing only its own rows (the rows
// already on screen moved, the band under a widget in front of the box drawn anew): the same pixels
// as the whole box drawn afresh, with the view following the end, after it was scrolled back, and
// with a selection.
#include "app/monitor/monitorbox.h"

#include <QPushButton>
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

// What the window shows of the box's viewport now, as the platform has it.
QImage Shown(MonitorBox& box) {
    QWidget* view = box.viewport();
    const QPoint at = view->mapTo(view->window(), QPoint());
    QWindow* window = view->window()->windowHandle();
    return window->screen()
        ->grabWindow(window->winId(), at.x(), at.y(), view->width(), view->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The viewport drawn afresh, whole.
QImage Fresh(MonitorBox& box) {
    return box.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestMonitorPaint : public QObject {
    Q_OBJECT
private slots:
    void entriesOneByOne_data() {
        QTest::addColumn<bool>("covered"); // a button in front of the box's top edge, as "CLR" is
        QTest::addColumn<bool>("scrolledBack");
        QTest::addColumn<bool>("selection");
        QTest::newRow("following the end") << false << false << false;
        QTest::newRow("under a button") << true << false << false;
        QTest::newRow("scrolled back") << true << true << false;
        QTest::newRow("with a selection") << true << false << true;
    }
    void entriesOneByOne() {
        QFETCH(bool, covered);
        QFETCH(bool, scrolledBack);
        QFETCH(bool, selection);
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
            box->AppendText(
                u"接收: \r\n01 03 08 00 FA 00 FB 00 FC 00 FD %1\r\n"_s.arg(i, 2, 16, QChar(u'0')));
            if (!scrolledBack) box->SetCaretPosition(box->Length());
            if (i == 20 && selection) box->SetSelection(box->Length() - 30, box->Length() - 5);
            if (i == 20 && scrolledBack)
                box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() - 3);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(Uncovered(Shown(*box), hidden), Uncovered(Fresh(*box), hidden));
    }
};

QTEST_MAIN(TestMonitorPaint)
#include "test_monitorpaint.moc"
