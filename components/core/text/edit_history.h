#pragma once
// Undo and redo of the user's own edits to a text: each edit is kept as the
// span it replaced and the text it put there, so that it can be taken back
// and made again. What a program appends is never recorded: it goes in at the
// end, after every recorded span, and leaves their offsets as they were.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace components {

// Moving the text's [from, to) to `at` (outside it) as one edit, so that it
// goes back in one step: the span between the two places, rewritten.
struct MovedText {
    std::size_t offset;   // the span rewritten
    std::size_t removed;  // its length, before and after
    std::u16string inserted;
    std::size_t movedTo;  // where the moved text starts now
};
MovedText MoveText(std::u16string_view text, std::size_t from, std::size_t to, std::size_t at);

class EditHistory {
public:
    // How an edit came, so that a run of typed characters (or of deleted ones)
    // goes back in one step, as a user expects: typing a word at a time, each
    // with the spaces after it, a run of punctuation or symbols a step of its own.
    enum class Kind { kTyped, kDeletedBack, kDeletedForward, kOther };

    // One change to make to the text: replace [offset, offset + removed) by
    // `inserted`, then put the caret at `caret`.
    struct Change {
        std::size_t offset;
        std::size_t removed;
        std::u16string_view inserted;
        std::size_t caret;
    };

    // The text's [offset, offset + removed.size()) became `inserted`.
    void Record(std::size_t offset, std::u16string_view removed, std::u16string_view inserted, Kind kind);
    // The next edit starts a step of its own (the caret moved, a click appended).
    void Break() noexcept { merging_ = false; }
    void Clear() noexcept;

    bool CanUndo() const noexcept { return done_ > 0; }
    bool CanRedo() const noexcept { return done_ < steps_.size(); }
    // What undoing (redoing) the last (next) step changes; valid until the
    // history next changes. Call only where CanUndo (CanRedo).
    Change Undo();
    Change Redo();

private:
    struct Step {
        std::size_t offset;
        std::u16string removed;
        std::u16string inserted;
    };

    std::vector<Step> steps_;
    std::size_t done_ = 0;  // steps_[0, done_) are in the text
    Kind lastKind_ = Kind::kOther;
    bool merging_ = false;
};

}  // namespace components
