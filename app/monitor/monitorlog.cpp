#include "app/monitor/monitorlog.h"

#include <algorithm>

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

MonitorLog::LineChange MonitorLog::Insert(int pos, QStringView text) {
    pos = std::clamp(pos, 0, Length());
    const QString add = text.contains(u'\r') ? Normalized(text) : text.toString();
    const int line = LineOf(pos);
    const auto size = static_cast<int>(add.size());
    if (pos == Length())
        text_.append(add);
    else
        text_.insert(pos, add);
    auto later = starts_.begin() + line + 1;
    for (auto it = later; it != starts_.end(); ++it)
        *it += size;
    std::vector<int> breaks;
    for (int i = 0; i < size; ++i)
        if (add[i] == u'\n') breaks.push_back(pos + i + 1);
    starts_.insert(later, breaks.begin(), breaks.end());
    return {line, 1, 1 + static_cast<int>(breaks.size())};
}

MonitorLog::LineChange MonitorLog::Remove(int pos, int count) {
    pos = std::clamp(pos, 0, Length());
    count = std::clamp(count, 0, Length() - pos);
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

int MonitorLog::LineLength(int line) const {
    const int end = line + 1 < LineCount() ? LineStart(line + 1) - 1 : Length();
    return end - LineStart(line);
}

QStringView MonitorLog::Line(int line) const {
    return Mid(LineStart(line), LineLength(line));
}

int MonitorLog::LineOf(int pos) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    return static_cast<int>(it - starts_.begin()) - 1;
}

QStringView MonitorLog::Mid(int pos, int count) const {
    return QStringView(text_).mid(pos, count);
}

QString MonitorLog::Text(QStringView lineBreak) const {
    if (lineBreak == u"\n") return text_;
    QString out = text_;
    return out.replace(u'\n', lineBreak.toString());
}

} // namespace tk86
