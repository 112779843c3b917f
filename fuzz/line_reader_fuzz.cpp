// Fuzzes the text-file line reader (components/core/system/text_file.cpp) against a
// model of the file rules written here apart from it.
//
// Input: byte 0 chooses a read that fails (0: none; else the n-th read, n
// from 1 to 31), byte 1 seeds the sizes the reads return (short reads of 1 to
// 16 bytes, as a pipe or a slow device may give them), the rest is the file.
// The reader runs the fill command's loop (while not Eof, ReadLn) and must
// give exactly the model's lines; where a read fails, exactly the lines whose
// line end it had been given (all of them when it had been told of the end),
// with the file left open and the line buffer as it was.

#include "components/core/system/text_file.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using fuzz::Check;
using fuzz::Fail;

namespace {

// ---- The model ----

struct ModelLine {
    std::string text;
    size_t lineFeed;  // where its LF is; npos when none ends it
};

// The text is what comes before the first Ctrl+Z; it is cut into lines at each
// LF; a last piece with no LF is a line when it is not empty; every CR is
// dropped from the lines.
std::vector<ModelLine> Model(std::string_view file)
{
    const std::string_view text = file.substr(0, file.find('\x1A'));
    std::vector<ModelLine> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t lf = text.find('\n', start);
        const std::string_view piece =
            text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        std::string line;
        for (char c : piece)
            if (c != '\r')
                line += c;
        lines.push_back({line, lf});
        if (lf == std::string_view::npos)
            break;
        start = lf + 1;
    }
    return lines;
}

// ---- The system's side, served from memory ----

struct FakeFile {
    std::string_view bytes;
    size_t offset = 0;
    int failingRead = 0;  // 0: none
    int reads = 0;
    uint32_t sizes = 1;  // xorshift state for the sizes of the reads
    bool failed = false;
    bool endSeen = false;  // a read has answered with the end of the file
    size_t deliveredBeforeFailure = 0;
    int opens = 0;
    int closes = 0;
} fake;

constexpr std::intptr_t kHandle = 7;
// What a unit of a listed line costs: the Qt list's figure.
constexpr std::uint64_t kLineCost = 64;

}  // namespace

namespace components::os_file {

std::optional<std::string> NativePath(std::string_view path)
{
    return std::string(path);
}

int OpenForReading(std::string_view, std::intptr_t& handle)
{
    ++fake.opens;
    fake.offset = 0;
    handle = kHandle;
    return 0;
}

int Read(std::intptr_t handle, char* buffer, std::size_t size, std::size_t& got)
{
    Check(handle == kHandle, "read of a handle that was not opened");
    Check(size > 0, "a read of nothing");
    Check(!fake.failed, "a read after a failed one");
    if (++fake.reads == fake.failingRead) {
        fake.failed = true;
        fake.deliveredBeforeFailure = fake.offset;
        return 30;
    }
    fake.sizes ^= fake.sizes << 13;
    fake.sizes ^= fake.sizes >> 17;
    fake.sizes ^= fake.sizes << 5;
    const size_t chunk = 1 + fake.sizes % 16;
    got = std::min({size, chunk, fake.bytes.size() - fake.offset});
    std::memcpy(buffer, fake.bytes.data() + fake.offset, got);
    fake.offset += got;
    fake.endSeen = fake.endSeen || got == 0;
    return 0;
}

int Close(std::intptr_t handle)
{
    Check(handle == kHandle, "close of a handle that was not opened");
    ++fake.closes;
    return 0;
}

}  // namespace components::os_file

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    fake = {};
    fake.failingRead = data[0] % 32;
    fake.sizes = 0x9E3779B9u ^ data[1];
    fake.bytes = std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::vector<ModelLine> model = Model(fake.bytes);

    std::vector<std::string> read;
    bool failed = false;
    const std::string untouched = "\x01untouched";
    AnsiString s = untouched;
    {
        TextFile f;
        AssignFile(f, "C:\\f1.txt");
        try {
            Reset(f);
            while (!Eof(f)) {
                ReadLn(f, s, kLineCost);
                read.push_back(s);
                Check(read.size() <= model.size(), "more lines than the model");
            }
            // At the end it stays at the end, and a further line is empty.
            Check(Eof(f), "Eof changed its answer");
            std::string extra = "x";
            ReadLn(f, extra, kLineCost);
            Check(extra.empty(), "a line past the end");
            CloseFile(f);
            Check(!f.IsOpen(), "open after CloseFile");
        } catch (const EInOutError& e) {
            failed = true;
            Check(e.ErrorCode == 30 && e.Message == "I/O error 30", "the failure's code or message");
            Check(f.IsOpen(), "a failed read closed the file");
            Check(s == (read.empty() ? untouched : read.back()), "a failed ReadLn changed its line");
        }
    }
    Check(fake.opens == 1 && fake.closes == 1, "the file was not closed exactly once");
    Check(failed == fake.failed, "a failure not reported, or one reported that did not happen");

    std::vector<std::string> expected;
    for (const ModelLine& line : model)
        if (!failed || fake.endSeen ||
            (line.lineFeed != std::string_view::npos && line.lineFeed < fake.deliveredBeforeFailure))
            expected.push_back(line.text);
    if (read.size() != expected.size())
        Fail("not the model's number of lines");
    for (size_t i = 0; i < read.size(); ++i)
        Check(read[i] == expected[i], "a line differs from the model's");
    return 0;
}
