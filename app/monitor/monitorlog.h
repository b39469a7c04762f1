#pragma once
// The traffic monitor's text: one buffer with a line break character between lines and the start of
// every line, so that appending costs the same however long the log has grown and any line is found
// at once. Positions count characters, each line break as one.
#include <QString>
#include <QStringView>
#include <vector>

namespace tk86 {

class MonitorLog {
public:
    // What an edit did to the lines: lines from `line` on were replaced, `removed` of them by `added`.
    struct LineChange {
        int line = 0;
        int removed = 0;
        int added = 0;
    };

    MonitorLog();

    // CR LF, a lone CR and LF each become one line break.
    LineChange Insert(int pos, QStringView text);
    LineChange Remove(int pos, int count);
    LineChange Append(QStringView text) { return Insert(Length(), text); }
    LineChange SetText(QStringView text);

    int Length() const { return static_cast<int>(text_.size()); }
    int LineCount() const { return static_cast<int>(starts_.size()); }
    int LineStart(int line) const { return starts_[static_cast<std::size_t>(line)]; }
    int LineLength(int line) const;
    QStringView Line(int line) const;
    // The line that holds position pos (a line break belongs to the line it ends).
    int LineOf(int pos) const;
    QStringView Mid(int pos, int count) const;
    // The whole text with lineBreak between lines.
    QString Text(QStringView lineBreak) const;

private:
    static QString Normalized(QStringView text);

    QString text_;
    std::vector<int> starts_;
};

} // namespace tk86
