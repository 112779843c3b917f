#include "components/core/text/edit_history.h"

namespace components {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

}  // namespace

MovedText MoveText(std::u16string_view text, std::size_t from, std::size_t to, std::size_t at)
{
    const std::u16string_view moved = text.substr(from, to - from);
    if (at > to) {
        std::u16string span(text.substr(to, at - to));
        span.append(moved);
        return {from, at - from, std::move(span), at - moved.size()};
    }
    std::u16string span(moved);
    span.append(text.substr(at, from - at));
    return {at, to - at, std::move(span), at};
}

void EditHistory::Record(std::size_t offset, std::u16string_view removed, std::u16string_view inserted, Kind kind)
{
    if (removed.empty() && inserted.empty())
        return;
    steps_.resize(done_);  // what was undone cannot be redone after a new edit
    if (merging_ && kind == lastKind_ && done_ > 0) {
        Step& last = steps_.back();
        // Typing goes on where it stopped; a step is a word with the spaces after
        // it, so that the first undo after "one two " takes back "two ".
        if (kind == Kind::kTyped && removed.empty() && offset == last.offset + last.inserted.size() &&
            !(!IsSpace(inserted.front()) && !last.inserted.empty() && IsSpace(last.inserted.back()))) {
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
