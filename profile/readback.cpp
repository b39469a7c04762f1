// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/readback.h"

#include "device/registers.h"
#include "profile/values.h"

namespace tk86::profile {
namespace {

QString Code(std::uint16_t word) {
    return QStringLiteral("0x") + QString::number(word, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

Readback Unknown(const QString& field, std::uint16_t word, const char* what) {
    Readback r;
    r.field = field;
    r.error = QStringLiteral("the module holds %1, an unknown %2 code").arg(Code(word), QLatin1String(what));
    return r;
}

QString Tenths(int tenths) {
    return QString::number(tenths / 10.0, 'f', 1);
}

} // namespace

Readback FromRegisters(const Registers& r) {
    Settings s;
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        const auto i = static_cast<std::size_t>(ch);
        // The whole word: a set high byte is no sensor, whatever the low byte.
        if (r.types[i] > 0xFF || !SensorNameOf(r.types[i]))
            return Unknown(QStringLiteral("channels[%1].type").arg(ch), r.types[i], "sensor");
        s.types[i] = static_cast<std::uint8_t>(r.types[i]);
        s.offsets[i] = static_cast<std::int16_t>(r.offsets[i]);
    }
    if (!RateOfBaudIndex(r.baudIndex)) return Unknown(QStringLiteral("line.baud"), r.baudIndex, "rate");
    if (r.baudIndex == UnsupportedBaudIndex) {
        Readback out;
        out.field = QStringLiteral("line.baud");
        out.error = QStringLiteral("the module holds the index %1 (%2 bit/s), a rate no PC port runs at")
                        .arg(r.baudIndex)
                        .arg(*RateOfBaudIndex(r.baudIndex));
        return out;
    }
    if (!StopBitsOfIndex(r.stopIndex)) return Unknown(QStringLiteral("line.stop"), r.stopIndex, "stop-bit");
    if (!ParityTextOf(r.parityIndex)) return Unknown(QStringLiteral("line.parity"), r.parityIndex, "parity");
    s.baudIndex = r.baudIndex;
    s.stopIndex = r.stopIndex;
    s.parityIndex = r.parityIndex;
    if (r.address) s.address = *r.address;

    Readback out;
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        const int tenths = s.offsets[static_cast<std::size_t>(ch)];
        if (tenths < MinOffsetTenths || tenths > MaxOffsetTenths)
            out.refusedByApply << QStringLiteral("channels[%1].offset: the module holds %2, beyond %3 to %4")
                                      .arg(ch)
                                      .arg(Tenths(tenths), Tenths(MinOffsetTenths), Tenths(MaxOffsetTenths));
    }
    if (s.address && (*s.address < MinAddress || *s.address > MaxAddress))
        out.refusedByApply << QStringLiteral("address: the module holds %1, beyond %2 to %3")
                                  .arg(*s.address)
                                  .arg(MinAddress)
                                  .arg(MaxAddress);
    out.settings = s;
    return out;
}

} // namespace tk86::profile
