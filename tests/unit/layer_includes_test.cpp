// The layers' include rules, read from the sources: the core's text layer
// includes nothing of the system layer, the classic layer or the seam; the
// system layer nothing of the classic layer or the seam; only a backend
// includes a toolkit; and a system's own headers only a file of that system.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;  // relative to the source folder
    std::string name;  // as written, with its quotes or angle brackets
};

std::vector<Include> IncludesUnder(const std::string& folder)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
    const fs::path root(FILL_SOURCE_DIR);
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line))
            if (std::regex_search(line, match, kInclude))
                found.push_back({fs::relative(entry.path(), root).generic_string(), match[1]});
    }
    return found;
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A toolkit's header: Qt's, embind's, or a Windows header of the window system.
bool IsToolkit(const std::string& name)
{
    static const std::regex kToolkit(R"(^<(Q|Qt|qpa/|emscripten/(val|bind)\.h|commctrl|windowsx|uxtheme|oleacc|)"
                                     R"(shellscalingapi|dwmapi)|^"components/(qt|win32|web)/)");
    return std::regex_search(name, kToolkit);
}

TEST(LayerIncludes, EachLayerIncludesOnlyTheLayersBelowIt)
{
    const struct {
        const char* folder;
        std::vector<std::string> forbidden;  // prefixes of the names it may not include
    } layers[] = {
        {"components/core/text",
         {"\"components/core/system/", "\"components/core/classic/", "\"components/core/native.h\""}},
        {"components/core/system", {"\"components/core/classic/", "\"components/core/native.h\""}},
    };
    for (const auto& layer : layers) {
        const auto includes = IncludesUnder(layer.folder);
        EXPECT_FALSE(includes.empty()) << layer.folder;
        for (const auto& include : includes)
            for (const auto& prefix : layer.forbidden)
                EXPECT_FALSE(StartsWith(include.name, prefix)) << include.file << " includes " << include.name;
    }
}

TEST(LayerIncludes, OnlyTheBackendsIncludeAToolkit)
{
    for (const char* folder : {"components/core", "shell", "symbolfill", "letterfill", "randomfill"})
        for (const auto& include : IncludesUnder(folder))
            EXPECT_FALSE(IsToolkit(include.name)) << include.file << " includes " << include.name;
    // The rule itself, on names that must and must not match.
    EXPECT_TRUE(IsToolkit("<QWidget>"));
    EXPECT_TRUE(IsToolkit("<emscripten/val.h>"));
    EXPECT_TRUE(IsToolkit("<commctrl.h>"));
    EXPECT_TRUE(IsToolkit("\"components/qt/qt_widgets.h\""));
    EXPECT_FALSE(IsToolkit("<queue>"));
    EXPECT_FALSE(IsToolkit("<emscripten/heap.h>"));
    EXPECT_FALSE(IsToolkit("\"components/core/native.h\""));
}

TEST(LayerIncludes, ASystemsHeadersOnlyInThatSystemsFiles)
{
    const struct {
        std::regex header;
        std::regex file;  // where it may be included
    } systems[] = {
        {std::regex("^<windows\\.h>$"), std::regex("_win32\\.cpp$")},
        {std::regex("^<emscripten/"), std::regex("_web\\.(cpp|h)$")},
        {std::regex("^<(unistd|fcntl|pwd|iconv|malloc)\\.h>$|^<sys/"), std::regex("_(posix|iconv|web)\\.cpp$")},
    };
    for (const auto& include : IncludesUnder("components/core"))
        for (const auto& system : systems)
            if (std::regex_search(include.name, system.header)) {
                EXPECT_TRUE(std::regex_search(include.file, system.file))
                    << include.file << " includes " << include.name;
            }
}

}  // namespace
