#pragma once
// The text box of the output list.
//
// Its document holds what the box shows, which is not always the text itself:
// a control character shows as its control picture (a NUL would hide the rest
// of the line), a character that the document cannot hold inside a line
// (U+2029, U+FDD0, U+FDD1, which it takes for its own separators) as U+FFFD,
// and a run of more than kLongRun characters with no break opportunity gets a
// zero-width space after them and then every kBreakEvery characters (Qt lays
// out such a run in time quadratic in its length). A picture in the document
// stands for its control character and a zero-width space is a break, which
// stands for nothing; every other character that stands for something else
// carries a mark in its character format, the text it stands for: a U+FFFD
// (for its separator), and a picture or a zero-width space that came as a
// character (for itself). The common cases thus cost no change of format,
// which would cost Qt's layout a run of its own. Every way out of the box
// reads through these rules: lines and copies (clipboard, drag, the X11
// selection) give the text as appended or typed; the accessibility interface
// gives the text as shown, without the breaks.

#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QTextCursor>

#include <vector>

namespace components::qt {

class ListBox : public QPlainTextEdit {
public:
    explicit ListBox(QWidget* parent);

    // Inserts text at the cursor as the box shows it, in one edit.
    void insertShown(QTextCursor& cursor, QStringView text);

    // The text of the document positions [from, to) as appended or typed; the
    // line breaks between blocks as "\n".
    QString textOf(int from, int to) const;
    // The same as shown, without the breaks: what a screen reader is given.
    QString shownTextOf(int from, int to) const;

    // Between document positions and offsets into the text as shown without
    // the breaks (the offsets of the accessibility interface).
    int offsetOf(int position) const;
    int positionOf(int offset) const;
    int shownLength() const;
    // How many break signs lie in the document positions [from, to).
    int breaksWithin(int from, int to) const;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void contentsChanged(int position, int removed, int added);
    template <class Visit>
    void forEachFragment(int from, int to, Visit visit) const;

    std::vector<int> breaks_;  // document positions of the break signs, ascending
    bool inserting_ = false;   // insertShown is at work
    bool insertedBreaks_ = false;
};

}  // namespace components::qt
