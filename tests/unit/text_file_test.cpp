// The run-time library's text-file input: the file rules, the errors of real
// files on disk with their codes and messages, and the file variable's life.

#include "components/core/system/text_file.h"
#include "tests/unit/temp_home.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using testing_support::BreakReadsOf;
using testing_support::OpenDescriptors;
using testing_support::TempHome;
namespace os_file = components::os_file;

namespace {

// What a unit of a listed line costs: the Qt list's figure.
constexpr std::uint64_t kLineCost = 64;

using Lines = std::vector<std::string>;

std::string Repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

Lines Numbered(int count)
{
    Lines lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back("line " + std::to_string(i));
    return lines;
}

// With lastEnded false the last line gets no end. {"a", "b"} with "\n" gives "a\nb\n" by default
// and "a\nb" without it.
std::string Joined(const Lines& lines, const char* end, bool lastEnded = true)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || lastEnded)
            text += end;
    }
    return text;
}

// The fill command's loop: while not Eof, ReadLn.
Lines ReadAll(TextFile& f)
{
    // The file must be open already and is left open. Eof is asked before each ReadLn, which is
    // why an empty file gives no lines and not one empty line. If a read fails, the lines gathered
    // so far are lost with the exception, so a test that needs them runs its own loop.
    Lines lines;
    AnsiString s;
    while (!Eof(f)) {
        ReadLn(f, s, kLineCost);
        lines.push_back(s);
    }
    return lines;
}

Lines ReadFile(const AnsiString& path)
{
    // When Reset or a read raises, CloseFile is skipped, and the variable's own destructor closes
    // the file as the exception leaves.
    TextFile f;
    AssignFile(f, path);
    Reset(f);
    Lines lines = ReadAll(f);
    CloseFile(f);
    return lines;
}

// The defaulted comparison covers both code and message, so one EXPECT_EQ checks the two together.
struct Failure {
    int code = 0;
    std::string message;
    bool operator==(const Failure&) const = default;
};

// GoogleTest prints values through this operator, so a mismatch shows the code and message and not
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Failure& f)
{
    return out << f.code << " \"" << f.message << "\"";
}

// An empty result means that the action ran to its end. Only EInOutError is turned into a value;
// any other exception passes through and fails the test.
std::optional<Failure> FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EInOutError& e) {
        return Failure{e.ErrorCode, e.Message};
    }
    return std::nullopt;
}

// TempHome points HOME at a new folder for each test, so paths on drive C land there and no test
// sees another's files.
class TextFileInput : public ::testing::Test {
protected:
    TempHome home;
};

// ---- The file rules ----

TEST_F(TextFileInput, FilesGiveTheirLinesByTheRules)
{
    // Sixteen characters repeated 65536 times make 1048576 bytes, many times the size of one read.
    const std::string megabyte = Repeat("0123456789abcdef", 65536);  // 1 MiB, one line
    const Lines twenty = Numbered(20);
    // Some literals are split after \x1A because a hex escape takes in every hex digit that
    // follows: "\x1A3" would be read as one escape, not as Ctrl+Z and a 3. The case with a NUL
    // gives its length explicitly, as a plain literal would end at the NUL.
    const struct {
        const char* what;
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"CR LF endings", "one\r\ntwo\r\nthree\r\n", {"one", "two", "three"}},
        {"LF endings", "one\ntwo\nthree\n", {"one", "two", "three"}},
        {"no line end after the last line", "one\r\ntwo\r\nthree", {"one", "two", "three"}},
        {"mixed endings", "one\ntwo\r\nthree", {"one", "two", "three"}},
        {"a blank middle line", "one\r\n\r\nthree\r\n", {"one", "", "three"}},
        {"blank lines only", "\n\r\n\n", {"", "", ""}},
        {"a lone CR is dropped and ends nothing", "tw\ro\r\nthree\rfour\n", {"two", "threefour"}},
        {"CR CR LF", "a\r\r\nb", {"a", "b"}},
        {"a CR at the very end", "a\r", {"a"}},
        {"a file of one CR is one empty line", "\r", {""}},
        {"a CR after the last line end begins an empty line", "a\n\r", {"a", ""}},
        {"Ctrl+Z at the start of the third of five lines",
         "1\r\n2\r\n\x1A"
         "3\r\n4\r\n5\r\n",
         {"1", "2"}},
        {"Ctrl+Z at the file's start",
         "\x1A"
         "one\r\n",
         {}},
        {"Ctrl+Z inside a line ends it and the text",
         "1\r\n2a\x1A"
         "b\r\n3\r\n",
         {"1", "2a"}},
        {"Ctrl+Z right after a CR", "1\r\x1A\n2\n", {"1"}},
        {"Ctrl+Z as the last byte", "1\n2\n\x1A", {"1", "2"}},
        {"an empty file", "", {}},
        {"twenty lines", Joined(twenty, "\r\n"), twenty},
        {"a line of 1 MiB", megabyte + "\r\nnext\r\n", {megabyte, "next"}},
        {"a line of 1 MiB with no line end", megabyte, {megabyte}},
        {"UTF-8 bytes as they stand", "Ёжик\r\n日本\n", {"Ёжик", "日本"}},
        {"Windows-1251 bytes as they stand", "\xC1\xF3\xEA\xE2\xFB\r\n\xB8\n", {"\xC1\xF3\xEA\xE2\xFB", "\xB8"}},
        {"other control bytes and NUL are text", std::string("a\0b\tc\x1B\n", 7), {std::string("a\0b\tc\x1B", 6)}},
    };
    // Each pass writes over the same file, since Write truncates it, so what an earlier case wrote
    // cannot leak into a later one.
    for (const auto& c : cases) {
        home.Write("f1.txt", c.bytes);
        EXPECT_EQ(ReadFile("C:\\f1.txt"), c.lines) << c.what;
    }
}

// With 65535 bytes of filler the CR is the last byte of the first 64 KiB and its LF the first byte
// of the next. The reader must remember the CR across the refill. 131071 does the same at the
// second boundary, and the neighbouring sizes put the pair wholly on one side.
TEST_F(TextFileInput, LineEndsAcrossTheReadBufferAreSeen)
{
    // Every split of a CR LF, a lone CR and a Ctrl+Z across a read of 64 KiB,
    // and lines much longer than the buffer.
    for (size_t before : {65534u, 65535u, 65536u, 65537u, 131071u, 131072u}) {
        const std::string filler(before, 'x');
        // The last case drops one filler byte to make room for the LF. The Ctrl+Z then sits at
        // offset `before`: for 65536, the LF ends the first read and the Ctrl+Z begins the second.
        const struct {
            std::string bytes;
            Lines lines;
        } cases[] = {
            {filler + "\r\nz\r\n", {filler, "z"}},
            {filler + "\ry\nz", {filler + "y", "z"}},
            {filler + "\x1Aignored\n", {filler}},
            {filler + "\n\x1A", {filler}},
            {filler.substr(1) + "\n" + "\x1A", {filler.substr(1)}},
        };
        for (const auto& c : cases) {
            home.Write("f1.txt", c.bytes);
            EXPECT_EQ(ReadFile("C:\\f1.txt"), c.lines) << "split at " << before;
        }
    }
}

TEST_F(TextFileInput, EofAnswersAtTheEndAndAtCtrlZ)
{
    // The b after the Ctrl+Z is there to be ignored. The literal is split because b is a hex digit
    // and would otherwise join the escape.
    home.Write("f1.txt",
               "a\n\x1A"
               "b\n");
    TextFile f;
    AssignFile(f, "C:\\f1.txt");
    Reset(f);
    // The starting text shows that ReadLn replaces the string and does not append to it.
    AnsiString s = "before";
    EXPECT_FALSE(Eof(f));
    ReadLn(f, s, kLineCost);
    EXPECT_EQ(s, "a");
    EXPECT_TRUE(Eof(f));
    EXPECT_TRUE(Eof(f)) << "asking again changes nothing";
    ReadLn(f, s, kLineCost);  // at the text's end: an empty line, and the Ctrl+Z stays unread
    EXPECT_EQ(s, "");
    EXPECT_TRUE(Eof(f));
    CloseFile(f);

    home.Write("f1.txt", "a\n");
    // Closing keeps the file name bound, so Reset opens the rewritten file without another
    // AssignFile.
    Reset(f);
    ReadLn(f, s, kLineCost);
    EXPECT_TRUE(Eof(f));
    // Unlike a read that fails, a read past the end does overwrite the variable, with an empty
    // string.
    s = "kept?";
    ReadLn(f, s, kLineCost);  // past the end: empty, no error
    EXPECT_EQ(s, "");
    CloseFile(f);
}

TEST_F(TextFileInput, ResetReadsFromTheStartEachTimeAndSeesChanges)
{
    home.Write("f1.txt", "one\ntwo\n");
    TextFile f;
    AssignFile(f, "C:\\f1.txt");
    Reset(f);
    AnsiString s;
    ReadLn(f, s, kLineCost);
    // The count is taken while the file is open. An equal count after the second Reset means that
    // the old descriptor was closed and one new one opened.
    const int open = OpenDescriptors();
    Reset(f);  // an open file is closed first, and read again from its start
    EXPECT_EQ(OpenDescriptors(), open);
    EXPECT_EQ(ReadAll(f), (Lines{"one", "two"}));
    CloseFile(f);

    // The file is rewritten between closing and reopening, so nothing buffered from the earlier
    // reading may show up.
    home.Write("f1.txt", "three\n");
    Reset(f);
    EXPECT_EQ(ReadAll(f), (Lines{"three"}));
    CloseFile(f);
}

TEST_F(TextFileInput, OthersMayReadTheFileWhileItIsOpen)
{
    home.Write("f1.txt", "shared\n");
    TextFile first;
    TextFile second;
    AssignFile(first, "C:\\f1.txt");
    AssignFile(second, "C:\\f1.txt");
    // Both variables are open at once and each keeps its own position, so reading the second to
    // its end takes nothing from the first.
    Reset(first);
    Reset(second);
    EXPECT_EQ(ReadAll(second), Lines{"shared"});
    EXPECT_EQ(ReadAll(first), Lines{"shared"});
    CloseFile(first);
    CloseFile(second);
    const int fd = ::open((home / "f1.txt").c_str(), O_WRONLY);
    EXPECT_GE(fd, 0) << "read access only: the file is not held against writers";
    ::close(fd);
}

// ---- The path ----

TEST_F(TextFileInput, TheDriveCIsTheHomeFolderWithBackslashesAsSeparators)
{
    const std::string h = home.path();
    // No value means that the drive does not exist, which holds for letters other than C. A path
    // without a drive stays relative or absolute as it was, with backslashes turned into slashes.
    // "C:f1.txt" is taken from the home folder just like "C:\f1.txt".
    const struct {
        const char* path;
        std::optional<std::string> native;
    } cases[] = {
        {"C:\\f1.txt", h + "/f1.txt"}, {"c:\\f1.txt", h + "/f1.txt"},
        {"C:/f1.txt", h + "/f1.txt"},  {"C:\\sub\\dir\\f.txt", h + "/sub/dir/f.txt"},
        {"C:f1.txt", h + "/f1.txt"},   {"D:\\f1.txt", std::nullopt},
        {"z:\\f1.txt", std::nullopt},  {"sub\\f.txt", "sub/f.txt"},
        {"/tmp/x.txt", "/tmp/x.txt"},  {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os_file::NativePath(c.path), c.native) << c.path;

    std::filesystem::create_directories(home / "sub/dir");
    home.Write("sub/dir/f.txt", "deep\n");
    EXPECT_EQ(ReadFile("C:\\sub\\dir\\f.txt"), Lines{"deep"});
}

TEST_F(TextFileInput, WithoutHomeTheUsersFolderFromThePasswordDatabase)
{
    // TempHome keeps the earlier value and puts it back when the fixture ends, so unsetting it
    // here does not affect later tests.
    unsetenv("HOME");
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // Only the translated name is compared. Nothing is written to or read from the user's real
    // home.
    EXPECT_EQ(os_file::NativePath("C:\\f1.txt"), std::string(user->pw_dir) + "/f1.txt");
}

// ---- Errors of real files on disk ----

TEST_F(TextFileInput, ErrorsOfRealFilesCarryTheSystemsCodeAndItsMessage)
{
    home.Write("plain.txt", "x\n");
    std::filesystem::create_directory(home / "folder.txt");
    // The link names itself, so following it never ends and the open fails with ELOOP.
    std::filesystem::create_symlink("loop.txt", home / "loop.txt");
    // This file reports itself as a regular one, so it passes the check that stops devices and
    // opens normally. The fault comes with the first read, at address 0.
    std::filesystem::create_symlink("/proc/self/mem", home / "fault.txt");
    // What is not a regular file is refused as a folder is, before any read:
    // a FIFO with no writer (whose open would wait for one), a socket (whose
    // open says ENXIO), devices that would never end or never give a line.
    ASSERT_EQ(mkfifo((home / "fifo.txt").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", home / "zero.txt");
    std::filesystem::create_symlink("/dev/urandom", home / "random.txt");
    std::filesystem::create_symlink("/dev/null", home / "null.txt");
    // Binding creates the socket's entry in the folder. The descriptor is opened before the count
    // below is taken and closed after the last comparison, so it does not upset the balance.
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = home / "socket.txt";
    // sun_path is a small fixed array and strcpy does not check its size. The path must be
    // strictly shorter, to leave room for the terminating NUL.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* what;
        const char* path;
        Failure failure;
        bool failsOnRead = false;  // the file stays open, for its closer
    } cases[] = {
        {"a missing file", "C:\\f1.txt", {2, "File not found"}},
        {"a missing folder on the way", "C:\\missing\\f1.txt", {3, "Invalid filename"}},
        {"a missing home folder", "C:\\..\\no-such-home\\f1.txt", {3, "Invalid filename"}},
        {"a file on the way", "C:\\plain.txt\\f1.txt", {3, "Invalid filename"}},
        {"a drive that is not there", "D:\\f1.txt", {3, "Invalid filename"}},
        {"a folder in the file's place", "C:\\folder.txt", {5, "File access denied"}},
        {"a read fault (EIO)", "C:\\fault.txt", {30, "I/O error 30"}, true},
        {"a loop of links (ELOOP)", "C:\\loop.txt", {ELOOP, "I/O error " + std::to_string(ELOOP)}},
        {"a socket", "C:\\socket.txt", {5, "File access denied"}},
        {"a FIFO with no writer", "C:\\fifo.txt", {5, "File access denied"}},
        {"a link to /dev/zero", "C:\\zero.txt", {5, "File access denied"}},
        {"a link to /dev/urandom", "C:\\random.txt", {5, "File access denied"}},
        {"a link to /dev/null", "C:\\null.txt", {5, "File access denied"}},
    };
    // Every later open in this test must be matched by a close, or the final comparison with this
    // count fails.
    const int open = OpenDescriptors();
    for (const auto& c : cases) {
        // The variable is new for each case. Where a read fails the file is still open after the
        // failure, and the variable's end closes it before the next case.
        TextFile f;
        AssignFile(f, c.path);
        // The fill command's whole sequence: whichever operation fails first.
        const auto failure = FailureOf([&] {
            Reset(f);
            ReadAll(f);
            CloseFile(f);
        });
        EXPECT_EQ(failure, c.failure) << c.what;
        // A Reset that fails leaves the variable closed. Only the read fault happens after a
        // successful open, so that case alone expects an open file.
        EXPECT_EQ(f.IsOpen(), c.failsOnRead) << c.what;
    }
    // Linux file systems commonly limit a name to 255 bytes, so 300 is refused. The error has no
    // code of its own in the library, and its errno value is passed on as the code.
    const std::string longName = "C:\\" + std::string(300, 'n');
    TextFile f;
    AssignFile(f, longName);
    EXPECT_EQ(FailureOf([&] { Reset(f); }), (Failure{ENAMETOOLONG, "I/O error " + std::to_string(ENAMETOOLONG)}));
    EXPECT_EQ(OpenDescriptors(), open);
    close(sock);
}

// Runs `check` as an unprivileged user, in a forked child when the suite runs
// as root; returns its failure and whether it ran.
std::optional<Failure> FailureAsUnprivilegedUser(const std::function<void()>& action)
{
    // Root reads files whatever their permission bits say, so the denial could not be seen without
    // giving up that privilege. Any other user can run the action directly in this process.
    if (geteuid() != 0)
        return FailureOf(action);
    // The child has its own copy of the memory, so its result has to come back through a pipe as
    // text such as "5:File access denied".
    int channel[2];
    EXPECT_EQ(pipe(channel), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        constexpr uid_t kNobody = 65534;
        // The order matters: groups first, then the group id, then the user id. Once the user id
        // has changed, the process may no longer change its groups. Status 3 marks a child that
        // could not drop its rights.
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || geteuid() == 0)
            _exit(3);
        // Neither "none" nor "other" contains a colon, which is how the parent tells them from a
        // real failure.
        std::string report = "none";
        try {
            action();
        } catch (const EInOutError& e) {
            report = std::to_string(e.ErrorCode) + ":" + e.Message;
        } catch (...) {
            report = "other";
        }
        const bool written = write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        // _exit ends the child without running destructors. An ordinary exit path back through the
        // test would run TempHome's destructor and delete the folder that the parent is still
        // using.
        _exit(written ? 0 : 4);
    }
    // While the parent holds the write end the pipe never reports its end, and the loop below
    // would wait forever.
    close(channel[1]);
    std::string report;
    char buffer[256];
    // The report is read to its end before waiting for the child, so the child can never be stuck
    // on a full pipe while the parent waits for it to exit.
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    close(channel[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    // The split is at the first colon, so a message may contain colons of its own. A child that
    // stopped early leaves an empty report, which also has no colon and fails the test here.
    const auto colon = report.find(':');
    if (colon == std::string::npos) {
        ADD_FAILURE() << "child reported " << report;
        return std::nullopt;
    }
    return Failure{std::stoi(report.substr(0, colon)), report.substr(colon + 1)};
}

// mkdtemp creates the folder for its owner alone. It is opened to all first, or the other user
// would be stopped at the home folder and neither case would test what it names.
TEST_F(TextFileInput, NoReadPermissionIsAccessDenied)
{
    // The folder lets anyone in; the file and a folder on the way do not.
    ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
    home.Write("f1.txt", "secret\n");
    // Mode 0200 gives write permission to the owner and read permission to nobody, so an ordinary
    // owner is refused as well.
    ASSERT_EQ(chmod((home / "f1.txt").c_str(), 0200), 0);
    std::filesystem::create_directory(home / "closed");
    home.Write("closed/f1.txt", "secret\n");
    // Here the file itself is readable by all, and the refusal comes from the folder, which other
    // users cannot pass through. An ordinary user running the suite owns that folder.
    ASSERT_EQ(chmod((home / "closed").c_str(), 0700), 0);
    ASSERT_EQ(chmod((home / "closed/f1.txt").c_str(), 0644), 0);
    if (geteuid() != 0 && access((home / "f1.txt").c_str(), R_OK) == 0)
        GTEST_SKIP() << "this user reads files whatever their permissions (a capability such as CAP_DAC_OVERRIDE)";

    for (const char* path : {"C:\\f1.txt", "C:\\closed\\f1.txt"}) {
        // The file variable is created inside the action, so the open takes place in the child,
        // after it has dropped its rights.
        const auto failure = FailureAsUnprivilegedUser([&] {
            TextFile f;
            AssignFile(f, path);
            Reset(f);
        });
        EXPECT_EQ(failure, (Failure{5, "File access denied"})) << path;
    }
}

TEST_F(TextFileInput, TooManyOpenFiles)
{
    home.Write("f1.txt", "x\n");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // Every descriptor below a lowered limit taken, the next open has none.
    std::vector<int> taken;
    rlimit lowered = saved;
    // The few spare descriptors keep the limit above the numbers in use now. The loop below then
    // takes up whatever is left.
    lowered.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 8);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        taken.push_back(fd);
    // errno is saved at once, because the calls that follow may overwrite it.
    const int error = errno;
    TextFile f;
    AssignFile(f, "C:\\f1.txt");
    const auto failure = FailureOf([&] { Reset(f); });
    // The descriptors are released and the limit restored before any check. A failing check, or
    // the removal of the folder, may need to open files itself.
    for (int fd : taken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    // This confirms that the loop stopped because the process ran out of descriptors and not for
    // another reason, which would make the next check meaningless.
    EXPECT_EQ(error, EMFILE);
    EXPECT_EQ(failure, (Failure{4, "Too many open files"}));
}

TEST(TextFileErrors, TheErrnoTable)
{
    // Several errno values share one library code, such as EACCES, EPERM, EISDIR and ENXIO, which
    // all give 5. Values without a code of their own, such as EBUSY or EROFS, are passed on
    // unchanged.
    const struct {
        int error;
        int code;
    } table[] = {
        {ENOENT, 2},        {ENOTDIR, 3},   {EMFILE, 4},      {ENFILE, 4}, {EACCES, 5},    {EPERM, 5},
        {EISDIR, 5},        {EIO, 30},      {EBUSY, EBUSY},   {ENXIO, 5},  {ELOOP, ELOOP}, {ENAMETOOLONG, ENAMETOOLONG},
        {ETXTBSY, ETXTBSY}, {EROFS, EROFS}, {ENODEV, ENODEV},
    };
    for (const auto& row : table)
        EXPECT_EQ(os_file::CodeOfErrno(row.error), row.code) << std::strerror(row.error);
}

TEST(TextFileErrors, TheMessageIsChosenByTheCode)
{
    // Codes 2 to 5 have a text of their own. The others listed, 0 included, give "I/O error" and
    // the number.
    const struct {
        int code;
        const char* message;
    } table[] = {
        {2, "File not found"},     {3, "Invalid filename"}, {4, "Too many open files"},
        {5, "File access denied"}, {30, "I/O error 30"},    {32, "I/O error 32"},
        {0, "I/O error 0"},        {103, "I/O error 103"},  {100, "I/O error 100"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(components::InOutErrorMessage(row.code), row.message);
        try {
            components::RaiseInOutError(row.code);
            // Reached only if the call returns, which it must not do.
            ADD_FAILURE() << "nothing raised";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.ErrorCode, row.code);
            EXPECT_STREQ(e.what(), row.message);
        }
    }
}

TEST_F(TextFileInput, AFailureAfterSomeLinesKeepsThemAndLeavesTheLineBufferAsItWas)
{
    // Longer than one read: the failure comes when the reader asks for more.
    const Lines lines = [] {
        // Each line takes about 70 bytes with its CR LF, so 5000 of them come to some 350 KB,
        // several times a 64 KiB read.
        Lines l;
        for (int i = 0; i < 5000; ++i)
            l.push_back("line " + std::to_string(i) + std::string(60, '.'));
        return l;
    }();
    home.Write("f1.txt", Joined(lines, "\r\n"));
    TextFile f;
    AssignFile(f, "C:\\f1.txt");
    Reset(f);
    Lines read;
    AnsiString s;
    // This first call fills the reader's buffer while the file still works. Breaking the
    // descriptor earlier would make the very first read fail and leave no lines to keep.
    ReadLn(f, s, kLineCost);
    read.push_back(s);
    ASSERT_TRUE(BreakReadsOf(home / "f1.txt"));
    const auto failure = FailureOf([&] {
        while (!Eof(f)) {
            ReadLn(f, s, kLineCost);
            read.push_back(s);
        }
    });
    EXPECT_EQ(failure, (Failure{30, "I/O error 30"}));
    ASSERT_GT(read.size(), 1u) << "what the buffer held is still read";
    ASSERT_LT(read.size(), lines.size());
    // The lines read must be an exact beginning of the file. The line cut off at the end of the
    // buffer must not appear, not even in part.
    EXPECT_EQ(read, Lines(lines.begin(), lines.begin() + static_cast<long>(read.size())));
    EXPECT_EQ(s, read.back()) << "a failing ReadLn leaves its line as it was";
    EXPECT_TRUE(f.IsOpen()) << "closing is the command's part";
    // The broken file was put in under the same descriptor number, so CloseFile still closes one
    // descriptor and the count drops by one.
    const int open = OpenDescriptors();
    CloseFile(f);
    EXPECT_EQ(OpenDescriptors(), open - 1);
}

TEST_F(TextFileInput, MisuseOfTheFileVariableRaisesTheLibrarysOwnCodes)
{
    home.Write("f1.txt", "x\n");
    TextFile f;
    AnsiString s;
    // Code 102 means that no file name is bound, and 103 that a name may be bound but the file is
    // not open. The variable is used here before any AssignFile, so Reset gives the first and the
    // other operations the second.
    EXPECT_EQ(FailureOf([&] { Reset(f); }), (Failure{102, "I/O error 102"})) << "not assigned";
    EXPECT_EQ(FailureOf([&] { Eof(f); }), (Failure{103, "I/O error 103"})) << "not open";
    EXPECT_EQ(FailureOf([&] { ReadLn(f, s, kLineCost); }), (Failure{103, "I/O error 103"}));
    EXPECT_EQ(FailureOf([&] { CloseFile(f); }), (Failure{103, "I/O error 103"}));
    AssignFile(f, "C:\\f1.txt");
    Reset(f);
    CloseFile(f);
    // Closing is not repeatable: the second call raises just as it does on a file that was never
    // opened.
    EXPECT_EQ(FailureOf([&] { CloseFile(f); }), (Failure{103, "I/O error 103"})) << "closed twice";
    EXPECT_EQ(FailureOf([&] { Eof(f); }), (Failure{103, "I/O error 103"}));
}

TEST_F(TextFileInput, TheVariableOwnsItsDescriptor)
{
    home.Write("f1.txt", "x\n");
    const int before = OpenDescriptors();
    {
        TextFile f;
        AssignFile(f, "C:\\f1.txt");
        Reset(f);
        EXPECT_EQ(OpenDescriptors(), before + 1);
        // The descriptor is looked up by the file's path in the process's own list, so its flags
        // can be checked without the variable giving it away.
        const int fd = testing_support::DescriptorOf(home / "f1.txt");
        ASSERT_GE(fd, 0);
        EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "not handed to programs started later";
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    }
    EXPECT_EQ(OpenDescriptors(), before) << "closed by the variable's end";
    {
        TextFile f;
        AssignFile(f, "C:\\f1.txt");
        Reset(f);
        // Binding, even to the same name, leaves the variable closed, so a new Reset is needed
        // before reading.
        AssignFile(f, "C:\\f1.txt");  // binding anew closes the open file
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(OpenDescriptors(), before);
    }
    {
        TextFile f;
        AssignFile(f, "C:\\f1.txt");
        try {
            // The closer is made before Reset, while the file is still closed, so it covers
            // everything after it, including a failure later in the block. The variable is
            // declared outside the try so that its state can be examined afterwards.
            TextFileCloser closer(f);
            Reset(f);
            EXPECT_TRUE(f.IsOpen());
            throw std::runtime_error("leaving");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(f.IsOpen()) << "the closer closed it on the way out";
        EXPECT_EQ(OpenDescriptors(), before);
        // The name is still bound after the closer has run, so the same variable can be opened
        // again.
        Reset(f);
        {
            TextFileCloser closer(f);
            // CloseFile raises on a closed file, so the closer has to notice that the file is
            // closed already and do nothing.
            CloseFile(f);
        }  // closed already: nothing more
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(TextFileInput, ReadsAreBufferedNotABytePerCall)
{
    // A 1 MiB file in a few tens of reads: counted through the file's offset
    // after the first line, which a buffered reader has moved ahead of it.
    home.Write("f1.txt", "first\n" + std::string(1 << 20, 'y') + "\n");
    TextFile f;
    AssignFile(f, "C:\\f1.txt");
    Reset(f);
    AnsiString s;
    ReadLn(f, s, kLineCost);
    const int fd = testing_support::DescriptorOf(home / "f1.txt");
    ASSERT_GE(fd, 0);
    // Seeking by zero from the current position reports the offset without moving it. A reader
    // taking one byte per call would stand at 6, just after "first\n".
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    EXPECT_GE(offset, 16 * 1024) << "one read takes a few tens of KiB";
    // The upper bound rules out a reader that loads the whole file at once, which would stand at
    // 1048583.
    EXPECT_LE(offset, 1 << 20);
    CloseFile(f);
}

}  // namespace
