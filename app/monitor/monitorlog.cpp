// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/monitorlog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tk86 {

namespace {
// Stores a text as encoded lines and turns each edit into a replacement of whole lines. Insert and
// Remove decode the lines they touch, splice them and hand the result to ReplaceLines, which
// encodes it afresh and brings the byte store, both start columns, the forms and the character
// length into step. SetText goes back to one empty line and then inserts. Reading runs the other
// way: LineOf finds a line by its start and Decode rebuilds its characters from its form and
// length.
constexpr char HexDigits[] = "0123456789ABCDEF";

// Lower-case digits give -1 on purpose: Decode writes upper case, so "fa" kept as a byte would
// come back as "FA".
int HexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}
} // namespace

// Even an empty log has one line, at character 0 and byte 0. Insert edits an existing line, so it
// needs that one to be there.
MonitorLog::MonitorLog() {
    starts_.PushBack(0);
    bytes_.PushBack(0);
    forms_.push_back(Form::Latin1);
}

QString MonitorLog::Normalized(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u'\n';
            // The LF of a CR LF pair is skipped, so "a\r\nb" becomes "a\nb" and not two breaks.
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// Appends to out without clearing it, because ReplaceLines gathers several lines in one string.
// The line must hold no break. An empty line adds no bytes and counts as Latin1.
MonitorLog::Form MonitorLog::Encode(QStringView line, std::string& out) {
    const qsizetype n = line.size();
    // Pairs of upper-case hex digits with one space between them, perhaps one after the last.
    bool hex = n >= 2 && (n % 3 == 0 || n % 3 == 2);
    for (qsizetype i = 0; hex && i < n; ++i)
        hex = i % 3 == 2 ? line[i] == u' ' : HexValue(line[i]) >= 0;
    if (hex) {
        // "01 03 FA" is read at 0, 3 and 6. For "01 03 " the loop ends at 6, so the last space
        // makes no byte.
        for (qsizetype i = 0; i + 1 < n; i += 3)
            out.push_back(static_cast<char>(HexValue(line[i]) * 16 + HexValue(line[i + 1])));
        return n % 3 == 0 ? Form::HexSpaced : Form::Hex;
    }
    if (std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x100; })) {
        for (const QChar c : line)
            out.push_back(static_cast<char>(c.unicode()));
        return Form::Latin1;
    }
    // U+4E2D is stored as 2D 4E, the order in which Decode reads it.
    for (const QChar c : line) {
        out.push_back(static_cast<char>(c.unicode() & 0xFF));
        out.push_back(static_cast<char>(c.unicode() >> 8));
    }
    return Form::Utf16;
}

// The last line has no next start to end at, so it runs to the end of the store.
qsizetype MonitorLog::ByteEnd(int line) const {
    return line + 1 < LineCount() ? ByteStart(line + 1) : StoredBytes();
}

void MonitorLog::Decode(int line, QString& out) const {
    const qsizetype chars = LineLength(line);
    const qsizetype at = out.size();
    out.resize(at + chars);
    // Taken after the resize, which may move the buffer.
    QChar* to = out.data() + at;
    auto from = static_cast<std::size_t>(ByteStart(line));
    // Through unsigned char, since a signed char would turn FA negative and spoil both the digit
    // lookup and the joining of two bytes.
    const auto byte = [&] { return static_cast<unsigned char>(store_[from++]); };
    switch (forms_[static_cast<std::size_t>(line)]) {
    case Form::Latin1:
        for (qsizetype i = 0; i < chars; ++i)
            to[i] = QChar(byte());
        break;
    case Form::Utf16:
        for (qsizetype i = 0; i < chars; ++i) {
            // Read in its own statement: C++ does not fix which operand of | is evaluated first.
            const unsigned low = byte();
            to[i] = QChar(static_cast<char16_t>(low | byte() << 8));
        }
        break;
    case Form::Hex:
    case Form::HexSpaced:
        // The character count decides about the last space: with 5 characters the pair at 3 gets
        // none, with 6 it does.
        for (qsizetype i = 0; i < chars; i += 3) {
            const unsigned b = byte();
            to[i] = QLatin1Char(HexDigits[b >> 4]);
            to[i + 1] = QLatin1Char(HexDigits[b & 0xF]);
            if (i + 2 < chars) to[i + 2] = u' ';
        }
        break;
    }
}

void MonitorLog::ReplaceLines(int first, int last, QStringView text) {
    const auto f = static_cast<std::size_t>(first);
    // The old bounds are read before anything changes, as they come from the columns edited below.
    const qsizetype charFrom = LineStart(first), charTo = LineStart(last) + LineLength(last);
    const qsizetype byteFrom = ByteStart(first), byteTo = ByteEnd(last);
    std::string encoded;
    std::vector<Form> forms;
    std::vector<qsizetype> charStarts, byteStarts; // of the lines after the first
    for (qsizetype from = 0;;) {
        const qsizetype brk = text.indexOf(u'\n', from);
        forms.push_back(Encode(text.mid(from, (brk < 0 ? text.size() : brk) - from), encoded));
        if (brk < 0) break;
        from = brk + 1;
        charStarts.push_back(charFrom + from);
        // Breaks take no bytes, so the next line starts right where the encoded bytes end so far.
        byteStarts.push_back(byteFrom + static_cast<qsizetype>(encoded.size()));
    }
    // The store: the old bytes overwritten as far as they go, then the rest removed or added.
    const auto newBytes = static_cast<qsizetype>(encoded.size()), oldBytes = byteTo - byteFrom;
    const qsizetype common = std::min(newBytes, oldBytes);
    for (qsizetype i = 0; i < common; ++i)
        store_[static_cast<std::size_t>(byteFrom + i)] = encoded[static_cast<std::size_t>(i)];
    if (oldBytes > common)
        store_.erase(static_cast<std::size_t>(byteFrom + common), static_cast<std::size_t>(byteTo));
    else
        store_.insert(static_cast<std::size_t>(byteFrom + common), encoded.begin() + common, encoded.end());
    const auto lines = charStarts.size();
    starts_.Erase(f + 1, static_cast<std::size_t>(last) + 1);
    starts_.AddFrom(f + 1, text.size() - (charTo - charFrom));
    starts_.Insert(f + 1, lines, [&](std::size_t k) { return charStarts[k]; });
    bytes_.Erase(f + 1, static_cast<std::size_t>(last) + 1);
    bytes_.AddFrom(f + 1, newBytes - oldBytes);
    bytes_.Insert(f + 1, lines, [&](std::size_t k) { return byteStarts[k]; });
    // Unlike the starts, the form of the first line may change too, so it is replaced from f.
    forms_.erase(f, static_cast<std::size_t>(last) + 1);
    forms_.insert(f, forms.begin(), forms.end());
    length_ += text.size() - (charTo - charFrom);
}

MonitorLog::LineChange MonitorLog::Insert(qsizetype pos, QStringView text) {
    pos = std::clamp<qsizetype>(pos, 0, Length());
    const QString add = text.contains(u'\r') ? Normalized(text) : text.toString();
    const int line = LineOf(pos);
    const QString old = Line(line);
    const qsizetype at = pos - LineStart(line);
    QString joined = old.left(at);
    joined += add;
    joined += QStringView(old).mid(at);
    ReplaceLines(line, line, joined);
    return {line, 1, 1 + static_cast<int>(add.count(u'\n'))};
}

MonitorLog::LineChange MonitorLog::Remove(qsizetype pos, qsizetype count) {
    pos = std::clamp<qsizetype>(pos, 0, Length());
    count = std::clamp<qsizetype>(count, 0, Length() - pos);
    const int first = LineOf(pos), last = LineOf(pos + count);
    const QString joined =
        Line(first).left(pos - LineStart(first)) + Line(last).mid(pos + count - LineStart(last));
    ReplaceLines(first, last, joined);
    return {first, last - first + 1, 1};
}

MonitorLog::LineChange MonitorLog::SetText(QStringView text) {
    // Read before the reset, as the returned change must count the old lines. The change from
    // Insert only knows the emptied log and is dropped.
    const int before = LineCount();
    store_.clear();
    forms_.clear();
    forms_.push_back(Form::Latin1);
    starts_.Reset();
    starts_.PushBack(0);
    bytes_.Reset();
    bytes_.PushBack(0);
    length_ = 0;
    Insert(0, text);
    return {0, before, LineCount()};
}

qsizetype MonitorLog::LineLength(int line) const {
    // The 1 taken off is the line's own break, which the last line does not have.
    const qsizetype end = line + 1 < LineCount() ? LineStart(line + 1) - 1 : Length();
    return end - LineStart(line);
}

qsizetype MonitorLog::LineEndWithBreak(int line) const {
    return line + 1 < LineCount() ? LineStart(line + 1) : Length();
}

QString MonitorLog::Line(int line) const {
    QString out;
    Decode(line, out);
    return out;
}

int MonitorLog::LineOf(qsizetype pos) const {
    return static_cast<int>(starts_.UpperBound(pos)) - 1;
}

QString MonitorLog::Mid(qsizetype pos, qsizetype count) const {
    pos = std::clamp<qsizetype>(pos, 0, Length());
    count = std::clamp<qsizetype>(count, 0, Length() - pos);
    QString out;
    if (count == 0) return out;
    const int first = LineOf(pos), last = LineOf(pos + count);
    const qsizetype skip = pos - LineStart(first);
    out.reserve(skip + count + LineLength(last));
    for (int line = first; line <= last; ++line) {
        Decode(line, out);
        if (line < last) out += u'\n';
    }
    // The tail is cut first, because skip + count is measured from the start of the first decoded
    // line.
    out.truncate(skip + count);
    return out.remove(0, skip);
}

QString MonitorLog::Text(QStringView lineBreak) const {
    QString out;
    // Length() already counts one character for each break, so only the rest of lineBreak is
    // added.
    out.reserve(Length() + (lineBreak.size() - 1) * (LineCount() - 1));
    for (int line = 0; line < LineCount(); ++line) {
        if (line > 0) out += lineBreak;
        Decode(line, out);
    }
    return out;
}

// The wording must match head and tail in DroppedCount, or an earlier note would be counted as an
// ordinary line and its number lost.
QString MonitorLog::DroppedNote(qsizetype n) {
    return u"(已删除较早的 %1 行)"_s.arg(n);
}

std::optional<qsizetype> MonitorLog::DroppedCount(QStringView line) {
    const QStringView head = u"(已删除较早的 ", tail = u" 行)";
    if (!line.startsWith(head) || !line.endsWith(tail)) return std::nullopt;
    const QStringView digits = line.mid(head.size(), line.size() - head.size() - tail.size());
    // Eighteen digits always fit in 64 bits, so the conversion cannot overflow.
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

// Changes nothing itself; the caller puts the note in place of characters 0 to end.
std::optional<MonitorLog::Trim> MonitorLog::TrimFor(qsizetype limit, qsizetype keep) const {
    if (Length() <= limit) return std::nullopt;
    const std::optional<qsizetype> earlier = DroppedCount(Line(0));
    // Room for the note at its longest: the count never has more digits than the log has lines.
    const qsizetype noteRoom = DroppedNote(LineCount() + earlier.value_or(0)).size() + 1;
    // With 1000 characters, a limit of 900, keep 800 and 20 for the note, the cut is at 220: at
    // most 780 stay beside the note.
    const qsizetype cut = Length() + noteRoom - std::min(keep, limit);
    // The first line that starts at or after the cut stays with all after it.
    int first = static_cast<int>(starts_.LowerBound(cut));
    Trim trim;
    if (first >= LineCount()) { // even the last line alone is too long: its front goes too
        first = LineCount() - 1;
        trim.end = std::max(cut, LineStart(first));
        // A cut between the halves of a surrogate pair would leave a lone low half, so that goes
        // too.
        if (trim.end < Length() && Mid(trim.end, 1).front().isLowSurrogate()) ++trim.end;
    } else {
        trim.end = LineStart(first);
    }
    // An earlier note is itself among the dropped lines but stands for its count: 6 lines with a
    // note for 40 make 6 - 1 + 40 = 45.
    const qsizetype dropped = first - (earlier ? 1 : 0) + earlier.value_or(0);
    if (dropped > 0) trim.note = DroppedNote(dropped) + u'\n';
    return trim;
}

} // namespace tk86
