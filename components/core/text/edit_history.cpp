#include "components/core/text/edit_history.h"

namespace components {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
        (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Typing goes back word by word, each with the spaces after it: a run of
// symbols or punctuation marks typed next to a word is a step of its own.
// Letters, digits and marks of every script are word characters; the other
// characters are the ASCII ones that are neither, the Latin-1 signs, and the
// blocks of punctuation, currency signs and symbols.
enum class CharKind { kWord, kSpace, kOther };

CharKind KindOf(char16_t c)
{
    if (IsSpace(c))
        return CharKind::kSpace;
    if (c < 0x80) {
        const bool word = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return word ? CharKind::kWord : CharKind::kOther;
    }
    const bool other = c < 0xA0 ||
        (c <= 0xBF && c != 0xAA && c != 0xB2 && c != 0xB3 && c != 0xB5 && c != 0xB9 && c != 0xBA &&
         !(c >= 0xBC && c <= 0xBE)) ||
        c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20CF) ||
        (c >= 0x2190 && c <= 0x2BFF) || (c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3020) ||
        (c >= 0xFF01 && c <= 0xFF0F);
    return other ? CharKind::kOther : CharKind::kWord;
}

// Whether `typed`, typed just after `before`, goes on the same step.
bool TypedTogether(char16_t before, char16_t typed)
{
    const CharKind kind = KindOf(typed);
    return kind == CharKind::kSpace || kind == KindOf(before);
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
            (last.inserted.empty() || TypedTogether(last.inserted.back(), inserted.front()))) {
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
