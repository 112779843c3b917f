#pragma once
// The text box of the output list, over the list's text (ListText).
//
// The text is the model's; the document holds what the box shows of it: each
// sign of the model's rule in place of its character, and in a run of more
// than kLongRun characters with no break opportunity a zero-width space after
// them and then every kBreakEvery characters (Qt lays out such a run in time
// quadratic in its length). Such a zero-width space is a break, which stands
// for nothing and is no part of the model's text; a picture in the document
// stands for its control character. A character of the document that stands
// for something else carries a mark in its character format, the text it
// stands for: a U+FFFD (for its separator), and a picture or a zero-width
// space that came as a character (for itself). The common cases thus cost no
// change of format, which would cost Qt's layout a run of its own. The marks
// are what undo brings back with the text, so that a sign comes back as a sign.
//
// One way in: every change of the document, the box's own and the user's
// alike, is taken into the model where the document reports it, read through
// the marks. The ways out (lines, copies, the accessibility interface) read
// the model.

#include "components/core/list_text.h"

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QTextCursor>

#include <string>
#include <vector>

namespace components::qt {

class ListBox : public QPlainTextEdit {
public:
    explicit ListBox(QWidget* parent);

    // The list's text: what the box holds, and after it the pending batch.
    const ListText& text() const { return text_; }

    // At the end of the list ("\n" between lines); shown once control returns
    // to the event loop, in one insert: one per click costs the same whatever
    // the box holds, where one per line would be slow on long files.
    void append(std::u16string_view text);
    void clearText();

    // Inserts text at the cursor as the box shows it, in one edit, as typing would.
    void insertShown(QTextCursor& cursor, QStringView text);

    // Between document positions and offsets into the model's text (its
    // part in the box), which skip the breaks.
    int offsetOf(int position) const;
    int positionOf(int offset) const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void handOver();
    void contentsChanged(int position, int removed, int added);
    // Tells a screen reader of a change of the model's text in the box.
    void announce(std::size_t offset, std::size_t removed, std::size_t added);
    // The text that the document positions [from, to) stand for, read through the marks.
    std::u16string standsFor(int from, int to) const;
    std::vector<int> breaksIn(int from, int to) const;
    int breaksWithin(int from, int to) const;
    template <class Visit>
    void forEachFragment(int from, int to, Visit visit) const;

    ListText text_;
    std::vector<int> breaks_;  // document positions of the break signs, ascending
    bool handingOver_ = false;
    bool insertedBreaks_ = false;  // insertShown put breaks in
    bool clearing_ = false;
    bool handOverQueued_ = false;
};

}  // namespace components::qt
