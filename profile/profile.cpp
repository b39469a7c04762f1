// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/profile.h"

#include "device/registers.h"
#include "profile/jsonkeys.h"
#include "profile/values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace tk86::profile {
namespace {

QString Text(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A failed check: the field and what is wrong with it.
struct Fault {
    QString field;
    QString error;
};

// The keys an object may hold; any other is refused, so that a misspelt key is never silently
// left unapplied.
std::optional<Fault> UnknownKey(const QJsonObject& o, const QStringList& known, const QString& prefix) {
    for (const QString& k : o.keys())
        if (!known.contains(k)) return Fault{prefix + ShownKey(k), QStringLiteral("unknown field")};
    return std::nullopt;
}

QString Shown(const QJsonValue& v) {
    if (v.isString()) return '"' + v.toString() + '"';
    if (v.isDouble()) return QString::number(v.toDouble());
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull()) return QStringLiteral("null");
    if (v.isArray()) return QStringLiteral("a list");
    return QStringLiteral("an object");
}

// The stop bits as a JSON number (1, 1.5, 2) or the window's text ("1.0").
std::optional<int> StopIndexOf(const QJsonValue& v) {
    if (v.isString()) return StopIndexByText(v.toString().toStdString());
    if (v.isDouble()) return StopIndexByText(QString::number(v.toDouble()).toStdString());
    return std::nullopt;
}

std::optional<Fault> ReadChannels(const QJsonValue& v, Settings& s) {
    const QString name = QStringLiteral("channels");
    if (v.isUndefined()) return Fault{name, QStringLiteral("missing")};
    if (!v.isArray() || v.toArray().size() != Reg::Channels)
        return Fault{name, QStringLiteral("wants a list of four channels")};
    const QJsonArray list = v.toArray();
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        const QString at = QStringLiteral("channels[%1]").arg(ch);
        if (!list[ch].isObject()) return Fault{at, QStringLiteral("wants an object with type and offset")};
        const QJsonObject o = list[ch].toObject();
        if (auto f = UnknownKey(o, {QStringLiteral("type"), QStringLiteral("offset")}, at + '.')) return f;
        const QJsonValue type = o.value(QStringLiteral("type"));
        if (type.isUndefined()) return Fault{at + ".type", QStringLiteral("missing")};
        const auto code = type.isString() ? SensorCodeByName(type.toString().toStdString()) : std::nullopt;
        if (!code)
            return Fault{at + ".type",
                         Shown(type) + " is no sensor type (PT100, PT1000, K, J, R, S, T, E, B, N)"};
        s.types[static_cast<std::size_t>(ch)] = *code;
        const QJsonValue offset = o.value(QStringLiteral("offset"));
        if (offset.isUndefined()) return Fault{at + ".offset", QStringLiteral("missing")};
        const auto tenths = offset.isDouble() ? OffsetTenthsOf(offset.toDouble()) : std::nullopt;
        if (!tenths)
            return Fault{at + ".offset", Shown(offset) + " is not an offset in tenths from -12.8 to 12.7"};
        s.offsets[static_cast<std::size_t>(ch)] = *tenths;
    }
    return std::nullopt;
}

std::optional<Fault> ReadLine(const QJsonValue& v, Settings& s) {
    if (v.isUndefined()) return Fault{QStringLiteral("line"), QStringLiteral("missing")};
    if (!v.isObject())
        return Fault{QStringLiteral("line"), QStringLiteral("wants an object with baud, stop, parity")};
    const QJsonObject o = v.toObject();
    if (auto f = UnknownKey(o, {QStringLiteral("baud"), QStringLiteral("stop"), QStringLiteral("parity")},
                            QStringLiteral("line.")))
        return f;
    const QJsonValue baud = o.value(QStringLiteral("baud"));
    const QJsonValue stop = o.value(QStringLiteral("stop"));
    const QJsonValue parity = o.value(QStringLiteral("parity"));
    if (baud.isUndefined()) return Fault{QStringLiteral("line.baud"), QStringLiteral("missing")};
    const auto rate = baud.isDouble() ? WholeNumberOf(baud.toDouble()) : std::nullopt;
    const auto bi = rate ? BaudIndexByRate(*rate) : std::nullopt;
    if (!bi)
        return Fault{QStringLiteral("line.baud"),
                     Shown(baud) + " is no rate of the module (300 600 1200 2400 4800 9600 19200 38400 56000 "
                                   "57600 115200)"};
    if (stop.isUndefined()) return Fault{QStringLiteral("line.stop"), QStringLiteral("missing")};
    const auto si = StopIndexOf(stop);
    if (!si) return Fault{QStringLiteral("line.stop"), Shown(stop) + " is not 1, 1.5 or 2"};
    if (parity.isUndefined()) return Fault{QStringLiteral("line.parity"), QStringLiteral("missing")};
    const auto pi = parity.isString() ? ParityIndexByText(parity.toString().toStdString()) : std::nullopt;
    if (!pi) return Fault{QStringLiteral("line.parity"), Shown(parity) + " is not NONE, ODD or EVEN"};
    s.baudIndex = *bi;
    s.stopIndex = *si;
    s.parityIndex = *pi;
    return std::nullopt;
}

std::optional<Fault> Read(const QJsonObject& o, Settings& s) {
    const QJsonValue format = o.value(QStringLiteral("format"));
    if (format.isUndefined()) return Fault{QStringLiteral("format"), QStringLiteral("missing")};
    if (format.toString() != QLatin1String(FormatName))
        return Fault{QStringLiteral("format"), Shown(format) + " is not \"" + FormatName + '"'};
    const QJsonValue version = o.value(QStringLiteral("version"));
    if (version.isUndefined()) return Fault{QStringLiteral("version"), QStringLiteral("missing")};
    if (!version.isDouble() || version.toDouble() != FormatVersion)
        return Fault{QStringLiteral("version"),
                     Shown(version) +
                         QStringLiteral(" is not a version this program reads (%1)").arg(FormatVersion)};
    if (auto f = UnknownKey(o,
                            {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("channels"),
                             QStringLiteral("line"), QStringLiteral("address")},
                            {}))
        return f;
    if (auto f = ReadChannels(o.value(QStringLiteral("channels")), s)) return f;
    if (auto f = ReadLine(o.value(QStringLiteral("line")), s)) return f;
    const QJsonValue address = o.value(QStringLiteral("address"));
    if (!address.isUndefined()) {
        const auto a = address.isDouble() ? WholeNumberOf(address.toDouble()) : std::nullopt;
        if (!a || *a < MinAddress || *a > MaxAddress)
            return Fault{QStringLiteral("address"),
                         Shown(address) + QStringLiteral(" is not a station address from %1 to %2")
                                              .arg(MinAddress)
                                              .arg(MaxAddress)};
        s.address = *a;
    }
    return std::nullopt;
}

} // namespace

QByteArray ToJson(const Settings& s) {
    QJsonArray channels;
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        const auto name = SensorNameOf(s.types[i]);
        channels.append(QJsonObject{{QStringLiteral("type"), name ? QJsonValue(Text(*name)) : QJsonValue()},
                                    {QStringLiteral("offset"), s.offsets[i] / 10.0}});
    }
    const auto rate = RateOfBaudIndex(s.baudIndex);
    const auto stop = StopBitsOfIndex(s.stopIndex);
    const auto parity = ParityTextOf(s.parityIndex);
    QJsonObject doc{
        {QStringLiteral("format"), QLatin1String(FormatName)},
        {QStringLiteral("version"), FormatVersion},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("line"),
         QJsonObject{{QStringLiteral("baud"), rate ? QJsonValue(*rate) : QJsonValue()},
                     {QStringLiteral("stop"), stop ? QJsonValue(*stop) : QJsonValue()},
                     {QStringLiteral("parity"), parity ? QJsonValue(Text(*parity)) : QJsonValue()}}},
    };
    if (s.address) doc.insert(QStringLiteral("address"), *s.address);
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

LoadResult FromJson(const QByteArray& document) {
    LoadResult r;
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(document, &pe);
    if (pe.error != QJsonParseError::NoError) {
        r.error = QStringLiteral("not JSON: %1 at byte %2").arg(pe.errorString()).arg(pe.offset);
        return r;
    }
    if (!doc.isObject()) {
        r.error = QStringLiteral("not a profile: the document is not a JSON object");
        return r;
    }
    // Refused as `set` refuses a name given twice: which of the two was meant is not known.
    if (const KeyScan keys = ScanKeys(document); !keys.duplicate.isEmpty()) {
        r.field = keys.duplicate;
        r.error = QStringLiteral("given twice");
        return r;
    }
    Settings s;
    if (auto f = Read(doc.object(), s)) {
        r.field = f->field;
        r.error = f->error;
        return r;
    }
    r.settings = s;
    return r;
}

QStringList Differences(const Settings& wanted, const Settings& got) {
    QStringList out;
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        if (wanted.types[i] != got.types[i]) out << QStringLiteral("channels[%1].type").arg(ch);
        if (wanted.offsets[i] != got.offsets[i]) out << QStringLiteral("channels[%1].offset").arg(ch);
    }
    if (wanted.baudIndex != got.baudIndex) out << QStringLiteral("line.baud");
    if (wanted.stopIndex != got.stopIndex) out << QStringLiteral("line.stop");
    if (wanted.parityIndex != got.parityIndex) out << QStringLiteral("line.parity");
    if (wanted.address && wanted.address != got.address) out << QStringLiteral("address");
    return out;
}

} // namespace tk86::profile
