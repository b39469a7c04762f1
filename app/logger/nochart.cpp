// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/nochart.h"

#include "app/logger/charttexts.h"

namespace tk86::logger {

NoChart::NoChart(const QString& why, QWidget* parent) : QLabel(parent), why_(why) {
    setObjectName(QStringLiteral("logChartUnavailable"));
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setMargin(24);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    Retranslate();
}

void NoChart::Retranslate() {
    setText(text::ChartUnavailable(why_));
}

// The chart's own size, so that the window is laid out as with it.
QSize NoChart::sizeHint() const {
    return {640, 360};
}

} // namespace tk86::logger
