// SPDX-License-Identifier: GPL-3.0-or-later
// A profile as any bytes a file may hold, through the checks of `profile apply`, and a module's
// registers as any words, through what `profile save` makes of them:
// - where QJsonDocument parses the text, the keys counted in the text are the keys the parsed
//   document holds exactly when no key was found given twice (QJsonObject keeps one of each);
// - an accepted profile has no key twice, holds only values the module takes, and reads back the
//   same after being written again;
// - registers saved as a profile are refused by apply exactly when the save named a field, and
//   that field is the one apply names first.
// Input: the profile's text; its first 22 bytes are also read as the 11 registers.
#include "profile/jsonkeys.h"
#include "profile/profile.h"
#include "profile/readback.h"
#include "profile/values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

qsizetype KeysIn(const QJsonValue& v) {
    qsizetype n = 0;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        n += o.size();
        for (auto it = o.begin(); it != o.end(); ++it)
            n += KeysIn(it.value());
    } else if (v.isArray()) {
        for (const QJsonValue& e : v.toArray())
            n += KeysIn(e);
    }
    return n;
}

void CheckSettings(const tk86::profile::Settings& s) {
    using namespace tk86::profile;
    for (int i = 0; i < 4; ++i) {
        Check(SensorNameOf(s.types[i]).has_value());
        Check(s.offsets[i] >= MinOffsetTenths && s.offsets[i] <= MaxOffsetTenths);
    }
    Check(RateOfBaudIndex(s.baudIndex).has_value() && BaudIndexByRate(*RateOfBaudIndex(s.baudIndex)));
    Check(StopBitsOfIndex(s.stopIndex).has_value());
    Check(ParityTextOf(s.parityIndex).has_value());
    if (s.address) Check(*s.address >= MinAddress && *s.address <= MaxAddress);
}

std::uint16_t Word(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tk86::profile;
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &e);
    const KeyScan keys = ScanKeys(text);
    if (e.error == QJsonParseError::NoError) {
        const qsizetype held = KeysIn(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
        Check(keys.duplicate.isEmpty() == (held == keys.keys));
        Check(held <= keys.keys);
    }
    const LoadResult loaded = FromJson(text);
    if (loaded.settings) {
        Check(e.error == QJsonParseError::NoError && keys.duplicate.isEmpty());
        CheckSettings(*loaded.settings);
        const LoadResult again = FromJson(ToJson(*loaded.settings));
        Check(again.settings && *again.settings == *loaded.settings);
    } else {
        Check(!loaded.error.isEmpty());
    }

    if (size >= 22) {
        Registers r;
        for (int i = 0; i < 4; ++i) {
            r.types[i] = Word(data + 2 * i);
            r.offsets[i] = Word(data + 8 + 2 * i);
        }
        r.baudIndex = Word(data + 16);
        r.stopIndex = Word(data + 18);
        r.parityIndex = Word(data + 20);
        if (size >= 24) r.address = Word(data + 22);
        const Readback b = FromRegisters(r);
        if (b.settings) {
            for (int i = 0; i < 4; ++i)
                Check(r.types[i] < 0x100 && b.settings->types[i] == r.types[i]);
            const LoadResult applied = FromJson(ToJson(*b.settings));
            Check(applied.settings.has_value() == b.refusedByApply.isEmpty());
            if (applied.settings) {
                Check(*applied.settings == *b.settings);
            } else {
                Check(b.refusedByApply.first().startsWith(applied.field + ':'));
            }
        } else {
            Check(!b.field.isEmpty() && !b.error.isEmpty());
        }
    }
    return 0;
}
