// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as any bytes a hand-edited or damaged file may hold, read through the settings
// store as the window reads it at load, then saved to as the window saves after an open:
// - "ComPort" and "Baudrate" come out as text or as the default, and as a list position only a
//   whole decimal number within 32 bits (blanks around it allowed) gives its value, anything else
//   counts as absent, 0; the same holds for the bytes themselves read as a stored value, as UTF-8
//   and as Latin-1, since a settings file may hold either;
// - a save into the file is read back, and leaves the other key as it was.
#include "app/window/settingtext.h"
#include "platform/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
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

const QString App = QStringLiteral("tk86");
const QString Section = QStringLiteral("Config");

QString Read(const QString& key) {
    return tk86::GetSetting(App, Section, key, QStringLiteral("0"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    One(QString::fromUtf8(bytes));
    One(QString::fromLatin1(bytes));

    static QTemporaryDir folder;
    static const bool ready = [] {
        tk86::SetSettingsFolder(folder.path());
        return QDir().mkpath(QFileInfo(tk86::SettingsFilePath(App)).absolutePath());
    }();
    Check(ready);
    const QString path = tk86::SettingsFilePath(App);
    {
        QFile file(path);
        Check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(file.write(bytes) == bytes.size());
    }
    const QString port = Read(QStringLiteral("ComPort"));
    const QString rate = Read(QStringLiteral("Baudrate"));
    One(port);
    One(rate);

    tk86::SaveSetting(App, Section, QStringLiteral("ComPort"), QStringLiteral("7"));
    Check(Read(QStringLiteral("ComPort")) == QStringLiteral("7"));
    Check(Read(QStringLiteral("Baudrate")) == rate);
    return 0;
}
