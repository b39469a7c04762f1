// The stored "ComPort" and "Baudrate" values: any text a hand-edited settings file may hold, read as
// a list position. Only a whole decimal number within 32 bits (blanks around it allowed) gives its
// value; anything else counts as absent, 0. The text is read as UTF-8 and as Latin-1, since a
// settings file may hold either.
#include "app/window/settingtext.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// What the text should give, found another way: sign, then digits only, then a 64-bit sum that
// stops as soon as it cannot fit.
int Expected(const QString& stored) {
    const QString t = stored.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    if (i == t.size()) return 0;
    long long v = 0;
    for (; i < t.size(); ++i) {
        if (!t[i].isDigit() || t[i].unicode() > u'9' || t[i].unicode() < u'0') return 0;
        v = v * 10 + (t[i].unicode() - u'0');
        if (v > 1LL << 32) return 0;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(v);
}

void One(const QString& text) {
    const int got = tk86::StoredIndex(text);
    Check(got == Expected(text));
    // A value that came out must be written in the text.
    if (got != 0) Check(text.contains(QString::number(got < 0 ? -static_cast<long long>(got) : got)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    One(QString::fromUtf8(bytes));
    One(QString::fromLatin1(bytes));
    return 0;
}
