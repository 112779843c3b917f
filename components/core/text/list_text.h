#pragma once
// The output list's text, one model for every box that shows it: the lines as
// appended or typed with where each one starts, the batch the box has not been
// given yet, what the box shows for each character, and the taking-in of what
// the user edits in the box.
//
// The text is UTF-16, one unit of the model for one position of the box: its
// line break is the box's own (LineBreak), and every sign the box shows in
// place of a character is one unit too. So an offset into the model is the
// position in the box, for the text as it is and as it is shown alike, and no
// table lies between them.

#include "components/core/text/growing_array.h"
#include "components/core/text/listing_check.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace components {

// How a box separates its lines: one position (Qt's document) or CR LF (the
// system's edit control).
enum class LineBreak { kLf, kCrLf };

// Which characters a box shows as something else, a sign, and which sign. A
// control character (codes 0 to 31 but tab and line feed) shows as its control
// picture (U+2400 onwards): a box hides a NUL and what follows it, and may act
// on the others. Where the box's own separators are characters (U+2029,
// U+FDD0, U+FDD1 in Qt's document), they show as U+FFFD. The CR of a CR LF
// break is the break. Every sign is one UTF-16 unit, as the character it
// stands for is.
class SignRule {
public:
    constexpr SignRule(LineBreak lineBreak, bool separatorsAreSigns) noexcept
        : lineBreak_(lineBreak), separatorsAreSigns_(separatorsAreSigns)
    {
    }

    constexpr LineBreak lineBreak() const noexcept { return lineBreak_; }

    // What the box shows for c, followed by `next` (0 at the end of the text).
    constexpr char16_t Shown(char16_t c, char16_t next) const noexcept
    {
        if (c < 0x20 && c != u'\t' && c != u'\n') {
            if (c == u'\r' && next == u'\n' && lineBreak_ == LineBreak::kCrLf)
                return c;
            return PictureOf(c);
        }
        if (separatorsAreSigns_ && IsSeparator(c))
            return kReplacement;
        return c;
    }

    // The control picture of c.
    static constexpr char16_t PictureOf(char16_t c) noexcept { return static_cast<char16_t>(kPictures + c); }

    // Whether a picture shown in a box stands for a control character, and which.
    static constexpr bool IsPicture(char16_t shown) noexcept
    {
        return shown >= kPictures && shown < kPictures + 0x20 && shown != PictureOf(u'\t') && shown != PictureOf(u'\n');
    }
    static constexpr char16_t PicturedBy(char16_t picture) noexcept
    {
        return static_cast<char16_t>(picture - kPictures);
    }

    static constexpr bool IsSeparator(char16_t c) noexcept { return c == 0x2029 || c == 0xFDD0 || c == 0xFDD1; }

private:
    static constexpr char16_t kPictures = 0x2400;
    static constexpr char16_t kReplacement = 0xFFFD;

    LineBreak lineBreak_;
    bool separatorsAreSigns_;
};

// Text the user brings into a box (a paste, a drop) with each CR LF and each
// lone CR made a line feed, as a text box takes another program's line ends.
// What a program appends keeps its CRs: the file reader has its own rules.
std::u16string WithLineFeeds(std::u16string_view text);

// Where a box that takes or lays out a long line in pieces cuts a text: a
// line longer than maxPiece is cut after a space or tab within the last half
// of each maxPiece characters, or else after maxPiece characters, moved back
// so that a piece does not begin with the low half of a surrogate pair or
// with what `joinsPrevious` says joins the character before (a mark). A line
// feed is never cut from what it ends, so a CR LF stays whole; the piece a
// line ends with goes on into the short lines after it. The end of each
// piece but the last, as offsets into `text`.
std::vector<std::size_t> PieceEnds(std::u16string_view text, std::size_t maxPiece,
                                   bool (*joinsPrevious)(char16_t) = nullptr);
// The same for one line, with no line feed in it, whose length is known: its
// cuts are appended to `ends`, offset by `offset`.
void AppendLinePieceEnds(std::u16string_view line, std::size_t maxPiece, bool (*joinsPrevious)(char16_t),
                         std::size_t offset, std::vector<std::size_t>& ends);

class ListText {
public:
    static constexpr std::size_t kMaxLength = std::size_t{1} << 31;

    // `cost`: what listing costs in the box this text is shown in; `available`:
    // the memory there is (memory::Available, in the programs).
    ListText(SignRule rule, const memory::ListingCost& cost, memory::AvailableBytes available) noexcept;

    // ---- The text and its lines, the pending batch included ----

    std::u16string_view Text() const noexcept { return text_; }
    std::u16string_view Text(std::size_t from, std::size_t to) const;
    std::size_t Length() const noexcept { return text_.size(); }
    // Lines begin after each line feed: line breaks plus one.
    std::size_t LineCount() const noexcept { return starts_.size(); }
    // Without its line break; empty past the last line.
    std::u16string_view Line(std::size_t index) const;
    // Where line `index` (one of LineCount()) begins, and the line `offset` is in.
    std::size_t LineStart(std::size_t index) const noexcept { return starts_[index]; }
    std::size_t LineOf(std::size_t offset) const noexcept;
    // An empty text counts as ending in one.
    bool EndsWithLineBreak() const noexcept { return text_.empty() || text_.back() == u'\n'; }

    // ---- Appending ----

    // At the end, into the pending batch; each "\n" of `text` becomes the box's
    // line break. Raises std::bad_alloc, and appends nothing, where what the
    // batch or one of its lines costs would not fit in the memory there is, or
    // the text would pass kMaxLength.
    void Append(std::u16string_view text);
    void Clear() noexcept;

    // ---- The box's part and the pending batch ----

    // The box holds the text's [0, BoxLength()); the rest is the pending batch.
    std::size_t BoxLength() const noexcept { return boxLength_; }
    std::u16string_view Pending() const noexcept { return std::u16string_view(text_).substr(boxLength_); }
    // The box has taken the pending batch.
    void HandedOver() noexcept;

    // ---- As shown ----

    char16_t ShownAt(std::size_t at) const noexcept
    {
        return rule_.Shown(text_[at], at + 1 < text_.size() ? text_[at + 1] : u'\0');
    }
    bool IsSignAt(std::size_t at) const noexcept { return ShownAt(at) != text_[at]; }
    std::u16string ShownText(std::size_t from, std::size_t to) const;
    // Whether no character of [from, to) shows as a sign.
    bool ShowsAsItStands(std::size_t from, std::size_t to) const noexcept;
    // [from, to) as shown: the text itself where it shows as it stands (most
    // lists, and no copy), else its signs written into `scratch`.
    std::u16string_view ShownView(std::size_t from, std::size_t to, std::u16string& scratch) const;

    // ---- The user's edits, taken in ----

    // The box replaced its [offset, offset + removed) by characters that stand
    // for `text`. Clamped to the box's part.
    void Replace(std::size_t offset, std::size_t removed, std::u16string_view text);
    // The box's whole text as it shows it after an edit whose span is not
    // known: the span is what lies between what the box still begins and ends
    // with, and it is taken as it stands (a picture there is that picture).
    void TakeEdited(std::u16string_view shown);

private:
    std::size_t SignsIn(std::size_t from, std::size_t to) const noexcept;
    // Whether the box's character c at `at` still stands for the text's.
    bool StandsFor(char16_t c, std::size_t at) const noexcept
    {
        return c == ShownAt(at) || (c == text_[at] && c != u'\r');
    }

    SignRule rule_;
    memory::ListingCheck budget_;
    // Line breaks as the box's, control characters as they are; grown
    // without copying, as a list is appended to a line at a time.
    GrowingArray<char16_t> text_;
    // Where each line begins; a box holds fewer than 2^31 positions, and a
    // list has many lines.
    std::vector<std::uint32_t> starts_{0};
    std::size_t boxLength_ = 0;
    std::size_t signs_ = 0;  // characters of text_ shown as signs
};

}  // namespace components
