// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/fields.h"

#include "device/registers.h"
#include "profile/values.h"

namespace tk86::profile {
namespace {

// Lists settings as named, readable values. Fields builds the rows in a fixed order, channels
// first, and passes optional lookups through Or, which puts "-" where there is no value.
// FieldValue searches that same list, so both give the same text for a name.
const QString None = QStringLiteral("-");

template <typename T> QString Or(const std::optional<T>& v, QString (*shown)(const T&)) {
    return v ? shown(*v) : None;
}

QString Name(const std::string_view& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
QString Number(const int& n) {
    return QString::number(n);
}
QString Decimal(const double& d) {
    return QString::number(d);
}

} // namespace

std::vector<Field> Fields(const Settings& s) {
    std::vector<Field> out;
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        out.push_back({QStringLiteral("channels[%1].type").arg(ch), Or(SensorNameOf(s.types[i]), Name)});
        // Offsets are held in tenths: 15 is shown as "1.5".
        out.push_back({QStringLiteral("channels[%1].offset").arg(ch), QString::number(s.offsets[i] / 10.0)});
    }
    out.push_back({QStringLiteral("line.baud"), Or(RateOfBaudIndex(s.baudIndex), Number)});
    out.push_back({QStringLiteral("line.stop"), Or(StopBitsOfIndex(s.stopIndex), Decimal)});
    out.push_back({QStringLiteral("line.parity"), Or(ParityTextOf(s.parityIndex), Name)});
    // Without an address the row is left out, and FieldValue then answers "-" as for an unknown
    // name.
    if (s.address) out.push_back({QStringLiteral("address"), QString::number(*s.address)});
    return out;
}

QString FieldValue(const Settings& s, const QString& name) {
    for (const Field& f : Fields(s))
        if (f.name == name) return f.value;
    return None;
}

} // namespace tk86::profile
