#pragma once
// The memory a Linux control group leaves its processes, worked out from the
// texts the kernel gives: /proc/self/cgroup, /proc/self/mountinfo and the
// group's own files. Past a group's limit the kernel ends the process, and
// /proc/meminfo does not show the limit. Text work only, so that every form of
// it is tested on fixtures; the files are read in memory_budget_posix.cpp.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace components::memory::control_group {

// The group the process's memory is charged to: in a version-1 hierarchy with
// the memory controller where there is one (a hybrid system keeps memory
// there), else in the version-2 hierarchy.
struct Membership {
    int version = 0;   // 1 or 2
    std::string path;  // from the hierarchy's root, "/a/b"
};
std::optional<Membership> MemoryMembership(std::string_view procSelfCgroup);

// Where that hierarchy is mounted: the folder, and the group it shows there
// (a container's mount shows its own group as the top).
struct Mount {
    std::string root;
    std::string point;
};
// The first mount of the hierarchy under which `membership`'s group is seen.
std::optional<Mount> MemoryMount(std::string_view mountinfo, const Membership& membership);

// The folders of the group and of each ancestor the mount shows, the group's
// first: a parent's limit binds its children too. The hierarchy's root is left
// out, since neither version lets it have a limit. Empty where the group is
// not seen under the mount (outside a container's own part of the tree).
std::vector<std::string> GroupFolders(const Mount& mount, std::string_view groupPath);

// A group's files, by version: the limit, what is charged against it, and the
// statistics that tell the page cache in it.
struct Files {
    const char* limit;
    const char* usage;
    const char* stat;
};
Files FilesOf(int version);

// The limit of memory.max or memory.limit_in_bytes; none for "max" and for
// version 1's "no limit", its largest page count (9223372036854771712 with
// 4 KiB pages).
std::optional<std::uint64_t> Limit(std::string_view text);

// The bytes of memory.current or memory.usage_in_bytes.
std::optional<std::uint64_t> Usage(std::string_view text);

// The page cache of the group and those under it that reclaim takes back
// first, before the kernel ends a process: the inactive file pages of
// memory.stat ("total_inactive_file" in version 1, "inactive_file" in version
// 2, whose figures count the groups under it already). 0 where not given.
std::uint64_t ReclaimableCache(std::string_view memoryStat, int version);

// What a group leaves: its limit less what is charged to it, the reclaimable
// cache not counted as held.
std::uint64_t Left(std::uint64_t limit, std::uint64_t usage, std::uint64_t reclaimable);

// The process's memory group and the groups above it, as folders.
struct Groups {
    int version = 0;
    std::vector<std::string> folders;
};
// From the texts of /proc/self/cgroup and /proc/self/mountinfo; no folders
// where the memory controller is not mounted or the group is not seen.
Groups FindGroups(std::string_view procSelfCgroup, std::string_view mountinfo);

// Reads a file whole; none where it cannot be read.
using Reader = std::function<std::optional<std::string>(const std::string& path)>;

// The least that the groups leave, UINT64_MAX where none bounds the process.
// A group with no limit, or whose figures cannot be read, bounds nothing; its
// usage and statistics are read only under a limit.
std::uint64_t LeastLeft(const Groups& groups, const Reader& read);

}  // namespace components::memory::control_group
