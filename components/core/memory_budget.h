#pragma once
// What the program may still allocate, and the checks that keep a growing text
// inside it. Where the system overcommits, an allocation beyond the memory
// there is succeeds and the out-of-memory killer ends the program later; where
// an address-space limit is met inside the toolkit, the toolkit cannot unwind.
// So a text that grows is measured against the budget as it grows, and the
// check that fails raises std::bad_alloc from our own code, where unwinding is
// safe and the default handling shows "Out of memory.".

#include <cstddef>
#include <cstdint>

namespace components::memory {

// Bytes the process may still allocate: the least of what its address-space
// limit leaves it and what the system has free, less what is kept aside for
// the program to go on once a check has failed. One implementation per system
// (memory_budget_posix.cpp, memory_budget_win32.cpp).
std::uint64_t Available();

// Raises std::bad_alloc unless `bytes` more fit in what is available.
void Require(std::uint64_t bytes);

// Texts are checked each time they have grown by another kCheckEvery bytes.
inline constexpr std::size_t kCheckEvery = std::size_t{1} << 20;

// What listing costs at its peak: the copies on the way from the file to the
// box (line buffer, array, UTF-8 text, the backend's pending text), the box's
// UTF-16 text, its blocks and what it lays out. Measured with the list of the
// Qt backend, the dearer of the two, and rounded up:
// - a batch of lines costs kListedTextCost a byte and kListedLineOverhead a
//   line (48 MB of 1 000 000 lines peak near 460 MiB, near 650 MiB with the
//   accessibility bridge on, which is told the text too; 5 000 000 empty lines
//   near 730 MiB);
// - one line costs kListedLineCost a byte, since the box lays out a line as a
//   whole, its glyphs and their places (a 10 MB line peaks near 480 MiB).
inline constexpr std::uint64_t kListedTextCost = 16;
inline constexpr std::uint64_t kListedLineOverhead = 256;
inline constexpr std::uint64_t kListedLineCost = 64;

// Checks a text that grows, each time it has grown by another kCheckEvery
// bytes: that what it costs at `costPerByte`, with room for the next step, fits.
class GrowthCheck {
public:
    explicit GrowthCheck(std::uint64_t costPerByte) noexcept : cost_(costPerByte) {}

    // `size`: the text's size now.
    void Grown(std::size_t size)
    {
        if (size >= next_)
            Check(size);
    }

private:
    void Check(std::size_t size);

    std::uint64_t cost_;
    std::size_t next_ = kCheckEvery;
};

}  // namespace components::memory
