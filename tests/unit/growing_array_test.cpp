// The array the list's text grows in: what it holds through growth and edits,
// how fast it takes memory, and that a refused block leaves it as it was.

#include "components/core/text/growing_array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using components::GrowingArray;

namespace {

// The heap, with a limit on the block it grants and a count of its blocks.
struct LimitedMemory {
    static inline std::size_t limit = static_cast<std::size_t>(-1);
    static inline int live = 0;
    static inline std::vector<std::size_t> granted;

    static void* Resize(void* block, std::size_t bytes) noexcept
    {
        if (bytes > limit)
            return nullptr;
        void* const grown = std::realloc(block, bytes);
        if (grown) {
            live += block == nullptr;
            granted.push_back(bytes);
        }
        return grown;
    }
    static void Free(void* block) noexcept
    {
        live -= block != nullptr;
        std::free(block);
    }
};

using Units = GrowingArray<char16_t, LimitedMemory>;

class GrowingArrayTest : public testing::Test {
protected:
    void SetUp() override
    {
        LimitedMemory::limit = static_cast<std::size_t>(-1);
        LimitedMemory::live = 0;
        LimitedMemory::granted.clear();
    }
    void TearDown() override { EXPECT_EQ(LimitedMemory::live, 0) << "a block was not freed"; }
};

std::u16string Held(const Units& units)
{
    return std::u16string(std::u16string_view(units));
}

TEST_F(GrowingArrayTest, GrowsByDoublingAndKeepsWhatItHolds)
{
    // A unit at a time, and a line at a time as the list is appended to.
    for (const std::u16string_view piece : {std::u16string_view(u"a"), std::u16string_view(u"line\n")}) {
        LimitedMemory::granted.clear();
        Units units;
        std::u16string expected;
        std::size_t capacity = 0;
        for (int i = 0; i < 100000; ++i) {
            if (piece.size() == 1)
                units.push_back(piece[0]);
            else
                units.append(piece);
            expected += piece;
            if (units.capacity() != capacity) {
                // Never faster than doubling: the address space a hostile file may take.
                EXPECT_LE(units.capacity(), std::max(2 * capacity, piece.size())) << "at " << i;
                capacity = units.capacity();
            }
        }
        EXPECT_EQ(Held(units), expected);
        // A block per doubling, not per piece.
        EXPECT_LE(LimitedMemory::granted.size(), 20u) << piece.size();
    }
}

TEST_F(GrowingArrayTest, AppendingALongRunGrowsToItAtOnce)
{
    Units units;
    units.append(u"ab");
    const std::u16string run(1000, u'x');
    units.append(run);
    EXPECT_EQ(Held(units), u"ab" + run);
    EXPECT_EQ(units.capacity(), run.size() + 2);
}

TEST_F(GrowingArrayTest, ARefusedBlockRaisesAndLeavesTheContents)
{
    const std::u16string before = u"line one\nline two";
    struct Case {
        const char* what;
        std::function<void(Units&)> edit;
    };
    const Case cases[] = {
        {"reserve", [](Units& u) { u.reserve(1 << 20); }},
        {"reserve past what a size can count", [](Units& u) { u.reserve(static_cast<std::size_t>(-1) / 2 + 1); }},
        {"reserve_more", [](Units& u) { u.reserve_more(1 << 20); }},
        {"append", [](Units& u) { u.append(std::u16string(1 << 20, u'x')); }},
        {"push_back when full", [](Units& u) { u.push_back(u'z'); }},
        {"resize", [](Units& u) { u.resize(1 << 20, u'x'); }},
        {"replace that grows", [](Units& u) { u.replace(4, 1, std::u16string(1 << 20, u'x')); }},
        {"replace by itself that grows", [](Units& u) { u.replace(0, 0, u.data(), u.size()); }},
    };
    for (const Case& c : cases) {
        Units units;
        units.append(before);
        LimitedMemory::limit = units.capacity() * sizeof(char16_t);
        // Full, so that each edit needs a larger block.
        EXPECT_EQ(units.size(), units.capacity()) << c.what;
        EXPECT_THROW(c.edit(units), std::bad_alloc) << c.what;
        EXPECT_EQ(Held(units), before) << c.what;
        EXPECT_EQ(units.capacity(), before.size()) << c.what;
        LimitedMemory::limit = static_cast<std::size_t>(-1);
    }
}

TEST_F(GrowingArrayTest, EditsGiveWhatAStringWould)
{
    struct Case {
        std::size_t at;
        std::size_t removed;
        std::u16string text;
    };
    const Case cases[] = {
        {0, 0, u"new "},                    // before all
        {17, 0, u" end"},                   // after all
        {5, 3, u"1"},                       // shorter
        {5, 3, u"111"},                     // as long
        {5, 3, u"one, 1,"},                 // longer
        {0, 17, u""},                       // everything removed
        {8, 1, std::u16string(100, u'-')},  // past the capacity
    };
    for (const Case& c : cases) {
        for (std::size_t room : {std::size_t{0}, std::size_t{200}}) {
            Units units;
            units.append(u"line one\nline two");
            units.reserve(units.size() + room);
            std::u16string expected = u"line one\nline two";
            units.replace(c.at, c.removed, c.text);
            expected.replace(c.at, c.removed, c.text);
            EXPECT_EQ(Held(units), expected) << c.at << " " << c.removed << " room " << room;
        }
    }
}

TEST_F(GrowingArrayTest, AnEditMayTakeWhatTheArrayHolds)
{
    // The source moves as the tail moves, or as the block is replaced.
    for (std::size_t room : {std::size_t{0}, std::size_t{64}}) {
        Units units;
        units.append(u"abcdefgh");
        units.reserve(units.size() + room);
        std::u16string expected = u"abcdefgh";
        units.replace(1, 1, units.data() + 4, 4);
        expected.replace(1, 1, expected.substr(4, 4));
        EXPECT_EQ(Held(units), expected) << "room " << room;
        units.replace(0, 0, units.data(), units.size());
        expected.replace(0, 0, std::u16string(expected));
        EXPECT_EQ(Held(units), expected) << "room " << room;
    }
}

TEST_F(GrowingArrayTest, AMoveHandsOverTheBlock)
{
    Units units;
    units.append(u"0xy156789");

    Units moved(std::move(units));
    EXPECT_EQ(Held(moved), u"0xy156789");
    EXPECT_TRUE(units.empty());
    Units other;
    other.append(u"old");
    other = std::move(moved);
    EXPECT_EQ(Held(other), u"0xy156789");
    other.clear();
    EXPECT_TRUE(other.empty());
    EXPECT_EQ(LimitedMemory::live, 1);
}

// A system call that reads up to a NUL is handed the text as it stands.
TEST_F(GrowingArrayTest, AZeroFollowsTheValuesAfterEveryEdit)
{
    struct Case {
        const char* what;
        std::function<void(Units&)> edit;
    };
    const Case cases[] = {
        {"append that grows", [](Units& u) { u.append(std::u16string(100, u'x')); }},
        {"append into room", [](Units& u) { u.append(u"y"); }},
        {"push_back", [](Units& u) { u.push_back(u'z'); }},
        {"replace that shrinks", [](Units& u) { u.replace(0, 50, u"a"); }},
        {"replace that grows", [](Units& u) { u.replace(1, 0, std::u16string(500, u'b')); }},
        {"resize down", [](Units& u) { u.resize(3); }},
        {"resize up", [](Units& u) { u.resize(40, u'c'); }},
        {"reserve", [](Units& u) { u.reserve(4096); }},
        {"clear", [](Units& u) { u.clear(); }},
    };
    Units units;
    units.append(u"start");
    for (const Case& c : cases) {
        // What lies past the end is made not zero, so that only the edit can zero it.
        if (units.capacity() > units.size())
            std::fill(units.data() + units.size(), units.data() + units.capacity() + 1, u'#');
        c.edit(units);
        EXPECT_EQ(units.data()[units.size()], u'\0') << c.what;
    }
}

}  // namespace
