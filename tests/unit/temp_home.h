#pragma once
// A home folder of the test's own, so that "C:\f1.txt" is a file the test
// writes; and the process's open descriptors, to find and count them.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

class TempHome {
public:
    TempHome()
    {
        char pattern[] = "/tmp/letterfill-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        path_ = made ? made : "/nonexistent";
        if (const char* home = std::getenv("HOME"))
            oldHome_ = home;
        setenv("HOME", path_.c_str(), 1);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    ~TempHome()
    {
        if (oldHome_)
            setenv("HOME", oldHome_->c_str(), 1);
        else
            unsetenv("HOME");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

    // Writes the file's bytes as they stand.
    void Write(std::string_view name, std::string_view bytes) const
    {
        std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }

private:
    std::string path_;
    std::optional<std::string> oldHome_;
};

// How many descriptors the process holds.
inline int OpenDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        closedir(dir);
        --count;  // the listing's own
    }
    return count;
}

// The descriptor open on `path`, or -1.
inline int DescriptorOf(const std::string& path)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target == path)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// Puts a file whose reads fail with EIO (the process's memory at address 0)
// in the place of the descriptor open on `path`: its next read fails as a
// device's read fault would. Returns whether it found the descriptor.
inline bool BreakReadsOf(const std::string& path)
{
    const int fd = DescriptorOf(path);
    if (fd < 0)
        return false;
    const int faulty = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (faulty < 0)
        return false;
    const bool swapped = dup3(faulty, fd, O_CLOEXEC) == fd;
    close(faulty);
    return swapped;
}

}  // namespace testing_support
