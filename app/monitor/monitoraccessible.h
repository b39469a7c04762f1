// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The monitor box as a screen reader sees it: an editable, multi-line text with a caret and a
// selection, read piece by piece (characters, words, sentences, rows and lines) without copying
// the whole log, and edited through the same undoable steps as typing.
#include <QAccessibleWidget>
#include <functional>

namespace tk86 {

class MonitorBox;

// Registers the interface with Qt once; the box calls it when the first one is made.
void InstallMonitorAccessibility();
// True while a screen reader (an accessibility bridge) listens: only then are changes told, so
// that an entry appended costs nothing more without one.
bool ReaderListens();
// Tells a listening reader of a change, through Qt.
void TellReader(QAccessibleEvent& event);
// Takes the events instead of Qt, as if a reader listened (tests, where no platform bridge runs);
// an empty hook gives them back to Qt.
void SetReaderHook(std::function<void(QAccessibleEvent&)> hook);

class MonitorAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit MonitorAccessible(MonitorBox* box);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;

    // QAccessibleTextInterface
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    // Pieces: characters, words and sentences within their line; a line boundary is a row on screen
    // (what Up and Down move through); a paragraph is a line of the log, with its line break.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // QAccessibleEditableTextInterface
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    MonitorBox* Box() const;
    // The piece of the given kind that holds offset, as [start, end).
    std::pair<qsizetype, qsizetype> PieceAt(qsizetype offset, QAccessible::TextBoundaryType type) const;
    QString Piece(std::pair<qsizetype, qsizetype> piece, int* startOffset, int* endOffset) const;
};

} // namespace tk86
