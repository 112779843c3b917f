// Fuzzes the list's text model (components/core/text/list_text.cpp) alone against
// a reference written here the plain way: the text as a string, edited with
// the string's own replace, its lines cut out of it anew each time, and what
// each character shows as from a table of its own.
//
// Input: byte 0 chooses the box (even: Qt's document, whose edits come with
// their span; odd: the edit control, whose edits are found by comparing its
// whole text), then operations, each a byte and what it needs: append a few
// characters, hand the pending batch over, edit the box, clear.

#include "components/core/text/list_text.h"
#include "fuzz/fuzz_check.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using components::LineBreak;
using components::ListText;
using components::SignRule;
using fuzz::Check;

namespace {

// The budget is not what this target is about.
std::uint64_t Unbounded()
{
    return std::numeric_limits<std::uint64_t>::max();
}

// The characters the inputs are made of: plain ones, those shown as signs,
// and the signs themselves as characters.
constexpr char16_t kAlphabet[] = {u'a',  u'b',      u' ',      u'\t',     u'\0',     u'\x01',   u'\r',     u'\x1F',
                                  u'\n', u'\u2400', u'\u2401', u'\u2029', u'\uFFFD', u'\u200B', u'\uFDD0', u'\x7F'};

// What a box shows for each control character.
constexpr char16_t kPictures[] = {
    u'\u2400', u'\u2401', u'\u2402', u'\u2403', u'\u2404', u'\u2405', u'\u2406', u'\u2407',
    u'\u2408', u'\t',     u'\n',     u'\u240B', u'\u240C', u'\u240D', u'\u240E', u'\u240F',
    u'\u2410', u'\u2411', u'\u2412', u'\u2413', u'\u2414', u'\u2415', u'\u2416', u'\u2417',
    u'\u2418', u'\u2419', u'\u241A', u'\u241B', u'\u241C', u'\u241D', u'\u241E', u'\u241F',
};

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool more() const { return at_ < size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::u16string text()
    {
        std::u16string out;
        for (int n = byte() % 8; n > 0; --n)
            out += kAlphabet[byte() % std::size(kAlphabet)];
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The reference: the text, line breaks as the box's, and its lines cut at
// each line feed; the box holds its first `box` units.
struct Reference {
    bool crLf = false;
    std::u16string text;
    std::size_t box = 0;

    std::vector<std::u16string> lines() const
    {
        std::vector<std::u16string> lines{u""};
        for (char16_t c : text) {
            if (c != u'\n') {
                lines.back() += c;
                continue;
            }
            if (crLf && !lines.back().empty() && lines.back().back() == u'\r')
                lines.back().pop_back();
            lines.emplace_back();
        }
        return lines;
    }

    void append(const std::u16string& appended)
    {
        for (char16_t c : appended)
            text += c == u'\n' && crLf ? u"\r\n" : std::u16string(1, c);
    }

    std::u16string shown(const std::u16string& text) const
    {
        std::u16string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            if (crLf && c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                out += c;
            else if (c < 0x20)
                out += kPictures[c];
            else if (!crLf && (c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1'))
                out += u'\uFFFD';
            else
                out += c;
        }
        return out;
    }
};

// Compared after each edit, and with the lines at the end.
void Compare(const ListText& text, const Reference& ref)
{
    const std::u16string_view joined = ref.text;
    Check(text.Text() == joined, "the text differs");
    Check(text.BoxLength() == ref.box, "the box's part differs");
    Check(text.Pending() == joined.substr(ref.box), "the pending batch differs");
    const std::u16string shown = ref.shown(ref.text);
    Check(text.ShownText(0, text.Length()) == shown, "the text as shown differs");
    Check(text.ShowsAsItStands(0, text.Length()) == (shown == joined), "whether it shows as it stands");
}

void CompareLines(const ListText& text, const Reference& ref)
{
    const std::vector<std::u16string> lines = ref.lines();
    Check(text.LineCount() == lines.size(), "the number of lines differs");
    for (std::size_t i = 0; i < lines.size(); ++i)
        Check(text.Line(i) == lines[i], "a line differs");
    Check(text.EndsWithLineBreak() == (ref.text.empty() || ref.text.back() == u'\n'),
          "whether it ends with a line break");
}

// Qt's document: the span is known, and the characters it stands for.
void EditKnownSpan(Input& in, ListText& text, Reference& ref)
{
    const std::size_t offset = in.byte() % (ref.box + 1);
    const std::size_t removed = in.byte() % (ref.box - offset + 1);
    const std::u16string added = in.text();
    text.Replace(offset, removed, added);
    ref.text.replace(offset, removed, added);
    ref.box += added.size() - removed;
}

// The edit control: the user changed a span of what the box shows, and the
// box gives its whole text. What lies between what the box still begins and
// ends with is taken as it stands.
void EditUnknownSpan(Input& in, ListText& text, Reference& ref)
{
    const std::u16string joined = ref.text;
    const std::u16string before = ref.shown(joined).substr(0, ref.box);
    std::u16string box = before;
    const std::size_t offset = in.byte() % (box.size() + 1);
    const std::size_t removed = in.byte() % (box.size() - offset + 1);
    box.replace(offset, removed, in.text());
    text.TakeEdited(box);

    // A character of the box still stands for the text's where it is shown
    // for it, or is it (but a CR, which shows as the break or its picture).
    auto standsFor = [&](char16_t c, std::size_t at) { return c == before[at] || (c == joined[at] && c != u'\r'); };
    const std::size_t common = std::min(box.size(), before.size());
    std::size_t prefix = 0;
    while (prefix < common && standsFor(box[prefix], prefix))
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < common - prefix && standsFor(box[box.size() - 1 - suffix], before.size() - 1 - suffix))
        ++suffix;
    const std::u16string taken = joined.substr(0, prefix) + box.substr(prefix, box.size() - suffix - prefix) +
        joined.substr(before.size() - suffix);
    ref.box = box.size();
    ref.text = taken;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    Reference ref;
    ref.crLf = in.byte() % 2 == 1;
    ListText text(SignRule(ref.crLf ? LineBreak::kCrLf : LineBreak::kLf, !ref.crLf), {1, 1, 1}, Unbounded);
    while (in.more()) {
        switch (in.byte() % 5) {
        case 0:
        case 1: {
            const std::u16string appended = in.text();
            text.Append(appended);
            ref.append(appended);
            break;
        }
        case 2:
            text.HandedOver();
            ref.box = ref.text.size();
            break;
        case 3:
            if (ref.crLf)
                EditUnknownSpan(in, text, ref);
            else
                EditKnownSpan(in, text, ref);
            Compare(text, ref);
            break;
        case 4:
            if (in.byte() % 8 == 0) {
                text.Clear();
                ref = Reference{ref.crLf, {}, 0};
            }
            break;
        }
    }
    Compare(text, ref);
    CompareLines(text, ref);
    return 0;
}
