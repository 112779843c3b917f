// The layers' include rules, read from the sources: the core's text layer
// includes nothing of the system layer, the classic layer or the seam; the
// system layer nothing of the classic layer or the seam; only a backend
// includes a toolkit; and a system's own headers only a file of that system.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Include {
    std::string file;  // relative to the source folder
    std::string name;  // as written, with its quotes or angle brackets
};

bool StartsWithAny(std::string_view text, std::initializer_list<std::string_view> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(), [&](std::string_view p) { return text.starts_with(p); });
}

// The name a line includes ("#include <x>" gives "<x>"), or empty.
std::string IncludedBy(std::string_view line)
{
    const auto hash = line.find_first_not_of(" \t");
    if (hash == std::string_view::npos || line[hash] != '#')
        return {};
    const auto word = line.find_first_not_of(" \t", hash + 1);
    if (word == std::string_view::npos || !line.substr(word).starts_with("include"))
        return {};
    const auto open = line.find_first_of("<\"", word);
    if (open == std::string_view::npos)
        return {};
    const auto close = line.find(line[open] == '<' ? '>' : '"', open + 1);
    return close == std::string_view::npos ? std::string() : std::string(line.substr(open, close - open + 1));
}

std::vector<Include> IncludesUnder(const std::string& folder)
{
    const fs::path root(FILL_SOURCE_DIR);
    std::vector<Include> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        const auto extension = entry.path().extension();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp"))
            continue;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line))
            if (auto name = IncludedBy(line); !name.empty())
                found.push_back({fs::relative(entry.path(), root).generic_string(), std::move(name)});
    }
    return found;
}

// A toolkit's header: Qt's, embind's, a backend's, or a Windows header of the
// window system.
bool IsToolkit(const std::string& name)
{
    if (name.size() > 1 && name[0] == '<' && name[1] == 'Q')
        return true;
    return StartsWithAny(name,
                         {"<qpa/", "<emscripten/val.h>", "<emscripten/bind.h>", "<commctrl.h>", "<windowsx.h>",
                          "<uxtheme.h>", "<oleacc.h>", "<shellscalingapi.h>", "<dwmapi.h>", "\"components/qt/",
                          "\"components/win32/", "\"components/web/"});
}

TEST(LayerIncludes, EachLayerIncludesOnlyTheLayersBelowIt)
{
    const struct {
        const char* folder;
        std::initializer_list<std::string_view> forbidden;  // prefixes of the names it may not include
    } layers[] = {
        {"components/core/text",
         {"\"components/core/system/", "\"components/core/classic/", "\"components/core/native.h\""}},
        {"components/core/system", {"\"components/core/classic/", "\"components/core/native.h\""}},
    };
    for (const auto& layer : layers) {
        const auto includes = IncludesUnder(layer.folder);
        EXPECT_FALSE(includes.empty()) << layer.folder;
        for (const auto& include : includes)
            EXPECT_FALSE(StartsWithAny(include.name, layer.forbidden)) << include.file << " includes " << include.name;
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
        std::initializer_list<std::string_view> headers;  // prefixes
        std::initializer_list<std::string_view> files;    // the endings of the files that may include them
    } systems[] = {
        {{"<windows.h>"}, {"_win32.cpp"}},
        {{"<emscripten/"}, {"_web.cpp", "_web.h"}},
        {{"<unistd.h>", "<fcntl.h>", "<pwd.h>", "<iconv.h>", "<malloc.h>", "<sys/"},
         {"_posix.cpp", "_iconv.cpp", "_web.cpp"}},
    };
    for (const auto& include : IncludesUnder("components/core"))
        for (const auto& system : systems) {
            if (!StartsWithAny(include.name, system.headers))
                continue;
            const bool ofThatSystem = std::any_of(system.files.begin(), system.files.end(),
                                                  [&](std::string_view end) { return include.file.ends_with(end); });
            EXPECT_TRUE(ofThatSystem) << include.file << " includes " << include.name;
        }
    EXPECT_EQ(IncludedBy("  #  include <sys/stat.h>  // why"), "<sys/stat.h>");
    EXPECT_EQ(IncludedBy("// #include <windows.h>"), "");
}

}  // namespace
