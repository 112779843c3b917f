#include "components/core/system/control_group.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace components::memory::control_group {

namespace {

// Version 1 writes "no limit" as the largest page count in bytes, just under
// 2^63; no real limit comes near 2^62.
constexpr std::uint64_t kNoLimitFrom = std::uint64_t{1} << 62;

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::optional<std::uint64_t> Number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Calls `each` with every line of `text`, until it answers true.
template <typename Each>
void ForEachLine(std::string_view text, Each each)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (each(text.substr(0, end)) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// The fields of a line separated by `separator`, empty ones kept.
std::vector<std::string_view> Fields(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const auto end = line.find(separator);
        fields.push_back(line.substr(0, end));
        if (end == std::string_view::npos)
            return fields;
        line.remove_prefix(end + 1);
    }
}

bool HasItem(std::string_view list, std::string_view item)
{
    const auto items = Fields(list, ',');
    return std::find(items.begin(), items.end(), item) != items.end();
}

// mountinfo writes a space, tab, newline and backslash in a path as \ooo.
std::string Unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto digits = field.substr(i + 1, 3);
        if (field[i] == '\\' && digits.size() == 3 &&
            std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
            out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// `path` below `root`, from a "/" of its own; none where it is not below it.
std::optional<std::string> Below(std::string_view root, std::string_view path)
{
    if (root == "/")
        return std::string(path);
    if (path == root)
        return std::string("/");
    if (path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/')
        return std::string(path.substr(root.size()));
    return std::nullopt;
}

}  // namespace

std::optional<Membership> MemoryMembership(std::string_view procSelfCgroup)
{
    std::optional<Membership> found;
    ForEachLine(procSelfCgroup, [&](std::string_view line) {
        // hierarchy-ID:controller-list:path, where the path may hold colons.
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            return false;
        const auto id = line.substr(0, first);
        const auto controllers = line.substr(first + 1, second - first - 1);
        const std::string path(line.substr(second + 1));
        if (id != "0" && HasItem(controllers, "memory")) {
            found = Membership{1, path};
            return true;
        }
        if (id == "0" && controllers.empty())
            found = Membership{2, path};
        return false;
    });
    return found;
}

std::optional<Mount> MemoryMount(std::string_view mountinfo, const Membership& membership)
{
    std::optional<Mount> found;
    ForEachLine(mountinfo, [&](std::string_view line) {
        // ID parent major:minor root point options [optional fields] - type source super-options
        const auto fields = Fields(line, ' ');
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 4 || dash - fields.begin() < 6)
            return false;
        const auto type = dash[1];
        const auto superOptions = dash[3];
        const bool memory =
            membership.version == 1 ? type == "cgroup" && HasItem(superOptions, "memory") : type == "cgroup2";
        Mount mount{Unescaped(fields[3]), Unescaped(fields[4])};
        if (!memory || !Below(mount.root, membership.path))
            return false;
        found = std::move(mount);
        return true;
    });
    return found;
}

std::vector<std::string> GroupFolders(const Mount& mount, std::string_view groupPath)
{
    std::vector<std::string> folders;
    auto below = Below(mount.root, groupPath);
    if (!below)
        return folders;
    // A path outside the reader's namespace shows as "/../…", which the mount does not show.
    std::string path = *below;
    const auto parts = Fields(path, '/');
    if (std::find(parts.begin(), parts.end(), "..") != parts.end())
        return folders;
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    const std::string point = mount.point == "/" ? std::string() : mount.point;
    const bool pointIsTheRoot = mount.root == "/";
    for (;;) {
        if (path.empty() && pointIsTheRoot)
            return folders;
        folders.push_back(path.empty() ? mount.point : point + path);
        if (path.empty())
            return folders;
        path.erase(path.rfind('/'));
    }
}

Files FilesOf(int version)
{
    if (version == 1)
        return {"memory.limit_in_bytes", "memory.usage_in_bytes", "memory.stat"};
    return {"memory.max", "memory.current", "memory.stat"};
}

std::optional<std::uint64_t> Limit(std::string_view text)
{
    const auto value = Number(Trimmed(text));
    if (!value || *value >= kNoLimitFrom)
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> Usage(std::string_view text)
{
    return Number(Trimmed(text));
}

std::uint64_t ReclaimableCache(std::string_view memoryStat, int version)
{
    const std::string_view key = version == 1 ? "total_inactive_file " : "inactive_file ";
    std::uint64_t bytes = 0;
    ForEachLine(memoryStat, [&](std::string_view line) {
        if (line.substr(0, key.size()) != key)
            return false;
        bytes = Number(Trimmed(line.substr(key.size()))).value_or(0);
        return true;
    });
    return bytes;
}

std::uint64_t Left(std::uint64_t limit, std::uint64_t usage, std::uint64_t reclaimable)
{
    const std::uint64_t held = usage - std::min(usage, reclaimable);
    return limit > held ? limit - held : 0;
}

Groups FindGroups(std::string_view procSelfCgroup, std::string_view mountinfo)
{
    Groups groups;
    const auto membership = MemoryMembership(procSelfCgroup);
    const auto mount = membership ? MemoryMount(mountinfo, *membership) : std::nullopt;
    if (mount) {
        groups.version = membership->version;
        groups.folders = GroupFolders(*mount, membership->path);
    }
    return groups;
}

std::uint64_t LeastLeft(const Groups& groups, const Reader& read)
{
    const Files files = FilesOf(groups.version);
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    for (const std::string& folder : groups.folders) {
        const auto limitText = read(folder + "/" + files.limit);
        const auto limit = limitText ? Limit(*limitText) : std::nullopt;
        if (!limit)
            continue;
        const auto usageText = read(folder + "/" + files.usage);
        const auto usage = usageText ? Usage(*usageText) : std::nullopt;
        if (!usage)
            continue;
        const auto stat = read(folder + "/" + files.stat);
        least = std::min(least, Left(*limit, *usage, stat ? ReclaimableCache(*stat, groups.version) : 0));
    }
    return least;
}

}  // namespace components::memory::control_group
