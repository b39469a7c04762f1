// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The traffic monitor's text: its lines one after another in one store, with the start of every
// line, so that appending costs the same however long the log has grown, dropping its oldest lines
// costs what they are, and any line is found at once. Each line is kept in the smallest of three
// forms that gives it back exactly: hex text ("01 03 FA", the frames) as its bytes, a third of its
// characters; other text of Latin-1 characters one byte each; anything else two bytes a character.
// The line breaks themselves are not stored. Positions count characters, each line break as one, in
// 64 bits; line numbers are int, since the box keeps its log far below 2^31 characters (see
// MonitorBox::MaxLimit).
#include "app/monitor/chunkedarray.h"
#include "app/monitor/offsetcolumn.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <string>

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
    LineChange Insert(qsizetype pos, QStringView text);
    LineChange Remove(qsizetype pos, qsizetype count);
    LineChange Append(QStringView text) { return Insert(Length(), text); }
    LineChange SetText(QStringView text);

    qsizetype Length() const { return length_; }
    int LineCount() const { return static_cast<int>(starts_.Size()); }
    qsizetype LineStart(int line) const { return starts_.At(static_cast<std::size_t>(line)); }
    qsizetype LineLength(int line) const;
    // The end of the line after its line break, or the end of the text for the last line.
    qsizetype LineEndWithBreak(int line) const;
    QString Line(int line) const;
    // The line that holds position pos (a line break belongs to the line it ends).
    int LineOf(qsizetype pos) const;
    QString Mid(qsizetype pos, qsizetype count) const;
    // The whole text with lineBreak between lines.
    QString Text(QStringView lineBreak) const;

    static QString Normalized(QStringView text);

    // Keeping the log within a limit: the oldest whole lines go and one line in their place says
    // how many went, counting those an earlier note already stood for.
    struct Trim {
        qsizetype end = 0; // characters 0 to end are replaced ...
        QString note;      // ... by this line, its line break included
    };
    // What to do once the log is longer than limit, or nothing when it is not. The log then comes
    // down to `keep` characters or less (a little under the limit, so that a log growing at its
    // end is not trimmed at every entry). The last line always stays; when it alone is too long,
    // its front goes too.
    std::optional<Trim> TrimFor(qsizetype limit, qsizetype keep) const;
    // The note for n dropped lines, without its line break.
    static QString DroppedNote(qsizetype n);
    // The count a note line stands for, or nothing when the line is no such note.
    static std::optional<qsizetype> DroppedCount(QStringView line);

    // The bytes the text takes in the store.
    qsizetype StoredBytes() const { return static_cast<qsizetype>(store_.size()); }

private:
    enum class Form : std::uint8_t {
        Latin1,    // one byte a character
        Utf16,     // two bytes a character, the low byte first
        Hex,       // "01 03 FA": one byte for each pair of digits
        HexSpaced, // the same with a space after the last pair
    };
    static Form Encode(QStringView line, std::string& out);
    qsizetype ByteStart(int line) const { return bytes_.At(static_cast<std::size_t>(line)); }
    qsizetype ByteEnd(int line) const;
    // Appends line's characters to out.
    void Decode(int line, QString& out) const;
    // Lines first to last are replaced by the lines of text (with '\n' between them).
    void ReplaceLines(int first, int last, QStringView text);

    ChunkedArray<char> store_;    // every line in its form, one after another
    OffsetColumn starts_, bytes_; // each line's first character and first stored byte
    ChunkedArray<Form> forms_;
    qsizetype length_ = 0;
};

} // namespace tk86
