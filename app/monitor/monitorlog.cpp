// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/monitorlog.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tk86 {

MonitorLog::MonitorLog() : starts_{0} {}

QString MonitorLog::Normalized(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += c;
        }
    }
    return out;
}

MonitorLog::LineChange MonitorLog::Insert(qsizetype pos, QStringView text) {
    pos = std::clamp<qsizetype>(pos, 0, Length());
    const QString add = text.contains(u'\r') ? Normalized(text) : text.toString();
    const int line = LineOf(pos);
    const qsizetype size = add.size();
    if (pos == Length())
        text_.append(add);
    else
        text_.insert(pos, add);
    auto later = starts_.begin() + line + 1;
    for (auto it = later; it != starts_.end(); ++it)
        *it += size;
    std::vector<qsizetype> breaks;
    for (qsizetype i = 0; i < size; ++i)
        if (add[i] == u'\n') breaks.push_back(pos + i + 1);
    starts_.insert(later, breaks.begin(), breaks.end());
    return {line, 1, 1 + static_cast<int>(breaks.size())};
}

MonitorLog::LineChange MonitorLog::Remove(qsizetype pos, qsizetype count) {
    pos = std::clamp<qsizetype>(pos, 0, Length());
    count = std::clamp<qsizetype>(count, 0, Length() - pos);
    const int first = LineOf(pos), last = LineOf(pos + count);
    text_.remove(pos, count);
    starts_.erase(starts_.begin() + first + 1, starts_.begin() + last + 1);
    for (auto it = starts_.begin() + first + 1; it != starts_.end(); ++it)
        *it -= count;
    return {first, last - first + 1, 1};
}

MonitorLog::LineChange MonitorLog::SetText(QStringView text) {
    const int before = LineCount();
    text_.clear();
    text_.squeeze();
    starts_.assign(1, 0);
    starts_.shrink_to_fit();
    Insert(0, text);
    return {0, before, LineCount()};
}

qsizetype MonitorLog::LineLength(int line) const {
    const qsizetype end = line + 1 < LineCount() ? LineStart(line + 1) - 1 : Length();
    return end - LineStart(line);
}

qsizetype MonitorLog::LineEndWithBreak(int line) const {
    return line + 1 < LineCount() ? LineStart(line + 1) : Length();
}

QStringView MonitorLog::Line(int line) const {
    return Mid(LineStart(line), LineLength(line));
}

int MonitorLog::LineOf(qsizetype pos) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return static_cast<int>(it - starts_.begin()) - 1;
}

QStringView MonitorLog::Mid(qsizetype pos, qsizetype count) const {
    return QStringView(text_).mid(pos, count);
}

QString MonitorLog::Text(QStringView lineBreak) const {
    if (lineBreak == u"\n") return text_;
    QString out = text_;
    return out.replace(u'\n', lineBreak.toString());
}

QString MonitorLog::DroppedNote(qsizetype n) {
    return u"(已删除较早的 %1 行)"_s.arg(n);
}

std::optional<qsizetype> MonitorLog::DroppedCount(QStringView line) {
    const QStringView head = u"(已删除较早的 ", tail = u" 行)";
    if (!line.startsWith(head) || !line.endsWith(tail)) return std::nullopt;
    const QStringView digits = line.mid(head.size(), line.size() - head.size() - tail.size());
    if (digits.isEmpty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits.toLongLong();
}

std::optional<MonitorLog::Trim> MonitorLog::TrimFor(qsizetype limit, qsizetype keep) const {
    if (Length() <= limit) return std::nullopt;
    const std::optional<qsizetype> earlier = DroppedCount(Line(0));
    // Room for the note at its longest: the count never has more digits than the log has lines.
    const qsizetype noteRoom = DroppedNote(LineCount() + earlier.value_or(0)).size() + 1;
    const qsizetype cut = Length() + noteRoom - std::min(keep, limit);
    // The first line that starts at or after the cut stays with all after it.
    const auto kept = std::lower_bound(starts_.begin(), starts_.end(), cut);
    int first = static_cast<int>(kept - starts_.begin());
    Trim trim;
    if (first >= LineCount()) { // even the last line alone is too long: its front goes too
        first = LineCount() - 1;
        trim.end = std::max(cut, LineStart(first));
        if (trim.end < Length() && text_[trim.end].isLowSurrogate()) ++trim.end;
    } else {
        trim.end = LineStart(first);
    }
    const qsizetype dropped = first - (earlier ? 1 : 0) + earlier.value_or(0);
    if (dropped > 0) trim.note = DroppedNote(dropped) + u'\n';
    return trim;
}

} // namespace tk86
