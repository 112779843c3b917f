/*
 * Stores the list as one run of text: the box's part up to boxLength_, then what was appended and
 * not yet handed over. Append() adds at the end, HandedOver() moves the boundary over it, and
 * Replace() edits inside the box only; TakeEdited() reduces a whole edited box to one such
 * Replace(). Along with the text go starts_, the offset at which each line begins, and signs_, the
 * count of characters shown as something else. Every change must keep both in step with text_,
 * since line lookup and the shortcuts for showing text rely on them.
 */
#include "components/core/text/list_text.h"

#include "components/core/text/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace components {

namespace {

// Only a control character or a separator can be a line feed or a sign.
constexpr bool MayBeSpecial(char16_t c) noexcept
{
    return c < 0x20 || SignRule::IsSeparator(c);
}

// Whether none of the kBlock units at p may be special: a test the compiler
// makes on the whole block at once.
constexpr std::size_t kBlock = 16;
// Append() skips a block that passes here without asking MayBeSpecial(), so this test must catch
// whatever that one does.
bool PlainBlock(const char16_t* p) noexcept
{
    unsigned special = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        const unsigned c = p[i];
        // Joined with | and without an early exit, so there is no branch inside the block. Setting
        // the lowest bit lets one comparison match both 0xFDD0 and 0xFDD1.
        special |= unsigned{c < 0x20} | unsigned{c == 0x2029} | unsigned{(c | 1) == 0xFDD1};
    }
    return special == 0;
}

// Room to grow after an edit that had to grow the container, so that the next
// append does not pay for copying what the user pasted; an edit that fitted
// leaves it be, or the first keystroke into a long list would copy it whole.
template <class Container>
void Reserve(Container& c, std::size_t capacityBefore)
{
    // A container that grew to 1000 with capacity 1000 has less than a quarter to spare and gets
    // room for 1500; one that grew to 1300 by itself is left alone.
    if (c.capacity() != capacityBefore && c.capacity() < c.size() + c.size() / 4)
        c.reserve(c.size() + c.size() / 2);
}

}  // namespace

std::u16string WithLineFeeds(std::u16string_view text)
{
    // The result is never longer than the input, so a copy of the input is room enough and `to`
    // cannot overtake `i`.
    std::u16string out(text);
    std::size_t to = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
            out[to++] = text[i];
        } else {
            out[to++] = u'\n';
            // Skips the feed of a CR LF so that the pair gives one line feed: "a\r\nb\rc" becomes
            // "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
    }
    out.resize(to);
    return out;
}

// Adds the offsets where a long line is to be cut, shifted by `offset`; the line's own end is not
// among them. A maxPiece of 0 means no cutting.
void AppendLinePieceEnds(std::u16string_view line, std::size_t maxPiece, bool (*joinsPrevious)(char16_t),
                         std::size_t offset, std::vector<std::size_t>& ends)
{
    if (maxPiece == 0)
        return;
    const auto joins = [&](char16_t c) { return IsLowSurrogate(c) || (joinsPrevious && joinsPrevious(c)); };
    const char16_t* const t = line.data();
    for (std::size_t from = 0; line.size() - from > maxPiece;) {
        std::size_t cut = from + maxPiece;
        std::size_t space = cut;
        // Looks for a blank only in the second half of the piece, so that pieces do not get too
        // short. With maxPiece 10 and a blank at 7, the cut is at 8 and the blank stays with the
        // piece before it.
        while (space > from + maxPiece / 2 && t[space - 1] != u' ' && t[space - 1] != u'\t')
            --space;
        if (space > from + maxPiece / 2)
            cut = space;
        else
            while (cut > from + 1 && joins(t[cut]))
                --cut;
        ends.push_back(offset + cut);
        from = cut;
    }
}

std::vector<std::size_t> PieceEnds(std::u16string_view t, std::size_t maxPiece, bool (*joinsPrevious)(char16_t))
{
    std::vector<std::size_t> ends;
    for (std::size_t start = 0; start < t.size();) {
        const std::size_t feed = t.find(u'\n', start);
        const std::size_t end = feed == std::u16string_view::npos ? t.size() : feed;
        AppendLinePieceEnds(t.substr(start, end - start), maxPiece, joinsPrevious, start, ends);
        // Steps over the line feed, so no piece contains one.
        start = end + 1;
    }
    return ends;
}

ListText::ListText(SignRule rule, const memory::ListingCost& cost, memory::AvailableBytes available) noexcept
    : rule_(rule), budget_(cost, available)
{
}

std::u16string_view ListText::Text(std::size_t from, std::size_t to) const
{
    to = std::min(to, text_.size());
    from = std::min(from, to);
    return std::u16string_view(text_).substr(from, to - from);
}

std::u16string_view ListText::Line(std::size_t index) const
{
    if (index >= starts_.size())
        return {};
    const std::size_t begin = starts_[index];
    std::size_t end = text_.size();
    if (index + 1 < starts_.size()) {
        end = starts_[index + 1] - 1;  // the line feed
        // In "ab\r\ncd" the second line starts at 4, the feed is at 3 and the CR at 2 is dropped
        // too, leaving "ab". The last line has no feed, so a CR at its end stays.
        if (rule_.lineBreak() == LineBreak::kCrLf && end > begin && text_[end - 1] == u'\r')
            --end;
    }
    return std::u16string_view(text_).substr(begin, end - begin);
}

std::size_t ListText::LineOf(std::size_t offset) const noexcept
{
    return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

// Either all of the text goes in or, on an exception, starts_ and text_ are cut back to their old
// lengths. The box's length is untouched, so the text stays pending until HandedOver().
void ListText::Append(std::u16string_view text)
{
    if (text.empty())
        return;
    const bool crLf = rule_.lineBreak() == LineBreak::kCrLf;
    const std::size_t at = text_.size();
    const std::size_t startsBefore = starts_.size();
    // One pass over what comes: its line starts go to starts_ at once (taken
    // back where it does not fit), its longest line, and its signs, each
    // character's as it will stand, before the box's break where that is CR LF.
    std::size_t lines = 0;
    std::size_t longest = 0;
    std::size_t signs = 0;
    try {
        std::size_t lineBegin = 0;
        const char16_t* const p = text.data();
        const std::size_t n = text.size();
        for (std::size_t i = 0; i < n; ++i) {
            while (i + kBlock <= n && PlainBlock(p + i))
                i += kBlock;
            // Skipping blocks may have reached the end exactly, where p[i] would be out of range.
            if (i == n)
                break;
            const char16_t c = p[i];
            if (!MayBeSpecial(c))
                continue;
            if (c == u'\n') {
                ++lines;
                longest = std::max(longest, i - lineBegin);
                lineBegin = i + 1;
                // Each break stored as CR LF is one unit longer than what came, and `lines`
                // already counts this one: for "a\nb" at offset 0 the second line starts at 3.
                starts_.push_back(static_cast<std::uint32_t>(at + i + 1 + (crLf ? lines : 0)));
                continue;
            }
            // The last character is judged as if a NUL followed; the next Append() counts it anew.
            char16_t next = i + 1 < n ? p[i + 1] : u'\0';
            if (crLf && next == u'\n')
                next = u'\r';
            signs += rule_.Shown(c, next) != c;
        }
        longest = std::max(longest, n - lineBegin);
        const std::size_t units = n + (crLf ? lines : 0);
        // Compared by subtraction, so that a huge addition cannot overflow the sum and slip past
        // the limit.
        if (units > kMaxLength - at)
            throw std::bad_alloc();
        budget_.Adding(units, lines, longest);
    } catch (...) {
        starts_.resize(startsBefore);
        throw;
    }

    // The last character's sign may depend on what follows it.
    const bool lastWasSign = at > 0 && IsSignAt(at - 1);
    try {
        if (!crLf) {
            text_.append(text);
        } else {
            text_.reserve_more(text.size() + lines);
            // The bound includes text.size(): after a final line feed one empty round runs, and
            // without one the last round adds the rest and ends the loop.
            for (std::size_t begin = 0; begin <= text.size();) {
                const std::size_t lf = std::min(text.find(u'\n', begin), text.size());
                text_.append(text.substr(begin, lf - begin));
                if (lf < text.size())
                    text_.append(u"\r\n");
                begin = lf + 1;
            }
        }
    } catch (...) {
        text_.resize(at);
        starts_.resize(startsBefore);
        throw;
    }
    // Touched only after the text is in, so the error paths above have no count to restore.
    signs_ += signs;
    if (at > 0)
        signs_ = signs_ - lastWasSign + IsSignAt(at - 1);
}

void ListText::Clear() noexcept
{
    text_.clear();
    // One start at 0 remains, as even an empty text has a line; Line() and LineOf() depend on it.
    starts_.assign(1, 0);
    boxLength_ = 0;
    signs_ = 0;
    budget_.HandedOver();
}

void ListText::HandedOver() noexcept
{
    boxLength_ = text_.size();
    budget_.HandedOver();
}

// The result points either into the text or into `scratch`, so it is good only while both stay
// unchanged.
std::u16string_view ListText::ShownView(std::size_t from, std::size_t to, std::u16string& scratch) const
{
    if (ShowsAsItStands(from, to))
        return Text(from, to);
    scratch = ShownText(from, to);
    return scratch;
}

std::u16string ListText::ShownText(std::size_t from, std::size_t to) const
{
    to = std::min(to, text_.size());
    from = std::min(from, to);
    std::u16string shown(Text(from, to));
    if (signs_ != 0)
        for (std::size_t at = from; at < to; ++at)
            shown[at - from] = ShownAt(at);
    return shown;
}

bool ListText::ShowsAsItStands(std::size_t from, std::size_t to) const noexcept
{
    // With no signs anywhere, even a long range is answered without a scan.
    if (signs_ == 0)
        return true;
    to = std::min(to, text_.size());
    for (std::size_t at = from; at < to; ++at)
        if (IsSignAt(at))
            return false;
    return true;
}

std::size_t ListText::SignsIn(std::size_t from, std::size_t to) const noexcept
{
    std::size_t count = 0;
    for (std::size_t at = from; at < to; ++at)
        count += IsSignAt(at);
    return count;
}

void ListText::Replace(std::size_t offset, std::size_t removed, std::u16string_view text)
{
    // Clamped to the box, so an edit cannot reach into the pending text; that text only shifts
    // along.
    offset = std::min(offset, boxLength_);
    removed = std::min(removed, boxLength_ - offset);
    const std::size_t oldEnd = offset + removed;
    const std::size_t newEnd = offset + text.size();
    // Whether a CR shows as its picture depends on the character after it.
    const std::size_t from = offset > 0 ? offset - 1 : 0;
    // Signs are counted around the span before and after the change with the same neighbours in
    // both counts, so only real differences remain.
    signs_ -= SignsIn(from, std::min(oldEnd + 1, text_.size()));
    const std::size_t textCapacity = text_.capacity();
    const std::size_t startsCapacity = starts_.capacity();
    text_.replace(offset, removed, text);
    signs_ += SignsIn(from, std::min(newEnd + 1, text_.size()));
    boxLength_ = boxLength_ - removed + text.size();

    // Lines begin after each line feed: those before the span stay, those after it move.
    const auto kept = std::upper_bound(starts_.begin(), starts_.end(), offset);
    const auto after = std::lower_bound(kept, starts_.end(), oldEnd + 1);
    std::vector<std::uint32_t> inside;
    for (std::size_t at = offset; at < newEnd; ++at)
        if (text_[at] == u'\n')
            inside.push_back(static_cast<std::uint32_t>(at + 1));
    const auto moved = starts_.erase(kept, after);
    // Done before the insertion below, whose starts are already final and must not be shifted.
    // Each start here is beyond oldEnd, so the subtraction cannot wrap.
    for (auto start = moved; start != starts_.end(); ++start)
        *start = static_cast<std::uint32_t>(*start - oldEnd + newEnd);
    starts_.insert(moved, inside.begin(), inside.end());

    Reserve(text_, textCapacity);
    Reserve(starts_, startsCapacity);
}

// Finds what the edit left alike at the front and the back and replaces only the middle: "abcd"
// edited to "abXd" has prefix 2 and suffix 1, so one unit at 2 becomes "X".
void ListText::TakeEdited(std::u16string_view shown)
{
    const std::size_t common = std::min(shown.size(), boxLength_);
    std::size_t prefix = 0;
    std::size_t suffix = 0;
    if (signs_ == 0) {
        // Every character shows as it is: a plain comparison, a block at a time.
        constexpr std::size_t kBlock = 4096;
        const char16_t* const box = shown.data();
        const char16_t* const text = text_.data();
        while (prefix + kBlock <= common && std::memcmp(box + prefix, text + prefix, kBlock * sizeof(char16_t)) == 0)
            prefix += kBlock;
        while (prefix < common && box[prefix] == text[prefix])
            ++prefix;
        const char16_t* const boxEnd = box + shown.size();
        const char16_t* const textEnd = text + boxLength_;
        // The suffix may use only what the prefix left, or the two would overlap: "aaa" cut to
        // "aa" gives prefix 2 and suffix 0, and one unit is removed at 2.
        while (suffix + kBlock <= common - prefix &&
               std::memcmp(boxEnd - suffix - kBlock, textEnd - suffix - kBlock, kBlock * sizeof(char16_t)) == 0)
            suffix += kBlock;
        while (suffix < common - prefix &&
               boxEnd[-1 - static_cast<std::ptrdiff_t>(suffix)] == textEnd[-1 - static_cast<std::ptrdiff_t>(suffix)])
            ++suffix;
    } else {
        // Compares by what each stored character shows as, so untouched signs keep their real
        // characters and are not overwritten by what stands for them.
        while (prefix < common && StandsFor(shown[prefix], prefix))
            ++prefix;
        while (suffix < common - prefix && StandsFor(shown[shown.size() - 1 - suffix], boxLength_ - 1 - suffix))
            ++suffix;
    }
    Replace(prefix, boxLength_ - suffix - prefix, shown.substr(prefix, shown.size() - suffix - prefix));
}

}  // namespace components
