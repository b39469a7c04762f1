// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/jsonkeys.h"

#include <QSet>
#include <vector>

namespace tk86::profile {
namespace {

struct Frame {
    bool object = false;
    QString path;       // the field this object or list is
    QSet<QString> seen; // an object's keys so far
    QString key;        // the key whose value comes next
    bool expectKey = false;
    int index = 0; // a list's element so far
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The string that starts at json[pos] (its opening quote), decoded; pos ends past the closing quote.
QString ReadString(const QByteArray& json, qsizetype& pos) {
    QString out;
    QByteArray run; // raw UTF-8 since the last escape
    const qsizetype n = json.size();
    for (++pos; pos < n; ++pos) {
        const char c = json[pos];
        if (c == '"') {
            ++pos;
            break;
        }
        if (c != '\\') {
            run += c;
            continue;
        }
        out += QString::fromUtf8(run);
        run.clear();
        if (++pos >= n) break;
        switch (json[pos]) {
        case 'b':
            out += QChar(u'\b');
            break;
        case 'f':
            out += QChar(u'\f');
            break;
        case 'n':
            out += QChar(u'\n');
            break;
        case 'r':
            out += QChar(u'\r');
            break;
        case 't':
            out += QChar(u'\t');
            break;
        case 'u': {
            int unit = 0;
            for (int i = 1; i <= 4; ++i) {
                const int d = pos + i < n ? HexDigit(json[pos + i]) : -1;
                if (d < 0) return out;
                unit = unit * 16 + d;
            }
            // Surrogates stay as the two units they are, as QJsonDocument keeps them.
            out += QChar(static_cast<char16_t>(unit));
            pos += 4;
            break;
        }
        default:
            out += QLatin1Char(json[pos]);
            break; // " \ /
        }
    }
    return out + QString::fromUtf8(run);
}

QString Member(const QString& path, const QString& key) {
    return path.isEmpty() ? ShownKey(key) : path + QLatin1Char('.') + ShownKey(key);
}

} // namespace

QString ShownKey(const QString& key) {
    bool plain = !key.isEmpty();
    for (QChar c : key)
        plain = plain && (c.isLetterOrNumber() || c == u'_') && c.unicode() < 0x80;
    if (plain) return key;
    QString quoted = key;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

KeyScan ScanKeys(const QByteArray& json) {
    KeyScan r;
    std::vector<Frame> stack;
    const qsizetype n = json.size();
    qsizetype pos = 0;
    auto childPath = [&stack] {
        if (stack.empty()) return QString();
        const Frame& top = stack.back();
        return top.object ? Member(top.path, top.key) : top.path + QStringLiteral("[%1]").arg(top.index);
    };
    while (pos < n) {
        const char c = json[pos];
        switch (c) {
        case '{':
        case '[': {
            Frame f;
            f.object = c == '{';
            f.expectKey = f.object;
            f.path = childPath();
            stack.push_back(std::move(f));
            ++pos;
            break;
        }
        case '}':
        case ']':
            if (!stack.empty()) stack.pop_back();
            ++pos;
            break;
        case ',':
            if (!stack.empty()) {
                if (stack.back().object)
                    stack.back().expectKey = true;
                else
                    ++stack.back().index;
            }
            ++pos;
            break;
        case '"': {
            const QString s = ReadString(json, pos);
            if (stack.empty() || !stack.back().object || !stack.back().expectKey) break;
            Frame& top = stack.back();
            top.expectKey = false;
            top.key = s;
            ++r.keys;
            if (top.seen.contains(s)) {
                if (r.duplicate.isEmpty()) r.duplicate = Member(top.path, s);
            } else {
                top.seen.insert(s);
            }
            break;
        }
        default:
            ++pos; // blanks, ':', numbers, true, false, null
            break;
        }
    }
    return r;
}

} // namespace tk86::profile
