#include "components/core/edit_history.h"

namespace components {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

}  // namespace

void EditHistory::Record(std::size_t offset, std::u16string_view removed, std::u16string_view inserted, Kind kind)
{
    if (removed.empty() && inserted.empty())
        return;
    steps_.resize(done_);  // what was undone cannot be redone after a new edit
    if (merging_ && kind == lastKind_ && done_ > 0) {
        Step& last = steps_.back();
        // Typing goes on where it stopped; a word ends a step, as it does for a user reading it back.
        if (kind == Kind::kTyped && removed.empty() && offset == last.offset + last.inserted.size() &&
            !(IsSpace(inserted.front()) && !last.inserted.empty() && !IsSpace(last.inserted.back()))) {
            last.inserted.append(inserted);
            return;
        }
        if (kind == Kind::kDeletedBack && inserted.empty() && last.inserted.empty() &&
            offset + removed.size() == last.offset) {
            last.removed.insert(0, removed);
            last.offset = offset;
            return;
        }
        if (kind == Kind::kDeletedForward && inserted.empty() && last.inserted.empty() && offset == last.offset) {
            last.removed.append(removed);
            return;
        }
    }
    steps_.push_back(Step{offset, std::u16string(removed), std::u16string(inserted)});
    done_ = steps_.size();
    lastKind_ = kind;
    merging_ = kind != Kind::kOther;
}

void EditHistory::Clear() noexcept
{
    steps_.clear();
    done_ = 0;
    merging_ = false;
}

EditHistory::Change EditHistory::Undo()
{
    merging_ = false;
    const Step& step = steps_[--done_];
    return {step.offset, step.inserted.size(), step.removed, step.offset + step.removed.size()};
}

EditHistory::Change EditHistory::Redo()
{
    merging_ = false;
    const Step& step = steps_[done_++];
    return {step.offset, step.removed.size(), step.inserted, step.offset + step.inserted.size()};
}

}  // namespace components
