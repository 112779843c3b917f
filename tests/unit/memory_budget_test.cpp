// The memory budget: what the process may still allocate, and a growing
// text refused by its check before the system's limit is met.

#include "components/core/system/memory_budget.h"
#include "components/core/system/text_file.h"
#include "tests/unit/temp_home.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

using testing_support::TempHome;

namespace {

// What a unit of a listed line costs: the Qt list's figure.
constexpr std::uint64_t kLineCost = 64;

class MemoryBudget : public ::testing::Test {
protected:
    TempHome home;
};

}  // namespace

#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer reserves more address space than the limit leaves
// Under an address-space limit of its own (a forked child, since the limit
// cannot be lifted again), a line of no end is refused as it is read, with
// std::bad_alloc from the reader's own check, long before the limit: the line
// buffer stays as it was, the file can be closed, and memory is there again.
// A figure of /proc/self/status, in KiB.
long StatusKib(const char* name)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(name, 0) == 0)
            return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

TEST_F(MemoryBudget, ALineOfNoEndIsRefusedAsItIsRead)
{
    constexpr int kLimitNotApplied = 9;
    {
        std::ofstream out(home / "f1.txt", std::ios::binary);
    }
    std::filesystem::resize_file(home / "f1.txt", std::uintmax_t{8} << 30);  // sparse: NUL bytes, no disk
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        std::uint64_t size = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            unsigned long long pages = 0;
            if (std::fscanf(statm, "%llu", &pages) == 1)
                size = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
            std::fclose(statm);
        }
        limit.rlim_cur = size + (std::uint64_t{1} << 30);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(10);
        // qemu's user mode keeps the limit from the program it runs, as it would bind qemu too.
        if (rlimit set{}; getrlimit(RLIMIT_AS, &set) != 0 || set.rlim_cur != limit.rlim_cur)
            _exit(kLimitNotApplied);
        if (components::memory::Available() > (std::uint64_t{1} << 30))
            _exit(11);  // the limit is not seen
        const long residentBefore = StatusKib("VmRSS");
        TextFile f;
        AssignFile(f, "C:\\f1.txt");
        AnsiString line = "kept";
        try {
            Reset(f);
            ReadLn(f, line, kLineCost);
            _exit(12);  // read to its end
        } catch (const std::bad_alloc&) {
        } catch (...) {
            _exit(13);
        }
        if (line != "kept")
            _exit(14);
        // Refused by the reader's check, at a few MiB, not by the limit (where
        // the line's growth would have touched hundreds).
        if (StatusKib("VmHWM") - residentBefore > 64 * 1024)
            _exit(16);
        CloseFile(f);
        std::string room(64 << 20, 'x');  // the refused line's memory is free again
        _exit(room.size() == (64 << 20) ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kLimitNotApplied)
        GTEST_SKIP() << "the system does not apply an address-space limit (an emulator)";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
