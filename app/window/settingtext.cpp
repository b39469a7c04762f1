// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/settingtext.h"

#include <limits>

namespace tk86 {

// Parses by hand, digit by digit, in an integer wider than the result, so that the range is
// checked before narrowing.
int StoredIndex(const QString& stored) {
    const QString text = stored.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    if (i == text.size()) return 0;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return 0;
        value = value * 10 + (ch.unicode() - '0');
        // Checked at each digit, so a long text cannot overflow value. The one extra lets
        // 2147483648 through for a minus sign; without one, the last range check rejects it.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return 0;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(value);
}

} // namespace tk86
