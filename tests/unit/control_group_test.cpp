// What the memory control groups leave a process, worked out from the texts
// the kernel gives, on fixtures of each kind of system: cgroup version 1,
// version 2, the hybrid of the two, a container's view, groups with no limit
// and groups in groups.

#include "components/core/system/control_group.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

namespace cg = components::memory::control_group;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

// A Debian 12 host's hierarchies, version 1 with the unified one beside it.
constexpr const char* kHybridCgroup = "9:name=systemd:/\n"
                                      "8:pids:/\n"
                                      "4:memory:/session/tests\n"
                                      "2:cpu,cpuacct:/\n"
                                      "0::/session/tests\n";
constexpr const char* kHybridMountinfo =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "32 22 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
    "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
    "36 32 0:33 / /sys/fs/cgroup/memory rw,relatime shared:12 - cgroup cgroup rw,memory\n"
    "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime shared:5 - cgroup2 cgroup2 rw,nsdelegate\n";

// A systemd host on version 2 alone.
constexpr const char* kUnifiedCgroup = "0::/user.slice/user-1000.slice/session-2.scope\n";
constexpr const char* kUnifiedMountinfo =
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "26 22 0:23 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";

TEST(ControlGroup, TheMemoryGroupIsFoundOnEachKindOfSystem)
{
    const struct {
        const char* what;
        const char* cgroup;
        int version;  // 0: none
        const char* path;
    } cases[] = {
        {"version 1", "4:memory:/a/b\n2:cpu,cpuacct:/\n", 1, "/a/b"},
        {"version 1, memory among other controllers", "3:cpu,memory,pids:/c\n", 1, "/c"},
        {"version 2", kUnifiedCgroup, 2, "/user.slice/user-1000.slice/session-2.scope"},
        {"hybrid: memory stays on version 1", kHybridCgroup, 1, "/session/tests"},
        {"hybrid with memory on neither: the unified group", "1:name=systemd:/x\n0::/x\n", 2, "/x"},
        {"a colon in the path", "0::/a:b\n", 2, "/a:b"},
        {"no memory controller", "1:name=systemd:/\n2:pids:/\n", 0, ""},
        {"a controller named like it", "5:memory_extra:/y\n", 0, ""},
        {"empty", "", 0, ""},
    };
    for (const auto& c : cases) {
        const auto found = cg::MemoryMembership(c.cgroup);
        EXPECT_EQ(found ? found->version : 0, c.version) << c.what;
        if (found) {
            EXPECT_EQ(found->path, c.path) << c.what;
        }
    }
}

TEST(ControlGroup, TheHierarchyIsFoundWhereItIsMounted)
{
    const struct {
        const char* what;
        const char* mountinfo;
        cg::Membership membership;
        const char* root;  // nullptr: no mount shows the group
        const char* point;
    } cases[] = {
        {"version 1 beside others", kHybridMountinfo, {1, "/session/tests"}, "/", "/sys/fs/cgroup/memory"},
        {"version 2 of a hybrid", kHybridMountinfo, {2, "/session/tests"}, "/", "/sys/fs/cgroup/unified"},
        {"version 2", kUnifiedMountinfo, {2, "/user.slice"}, "/", "/sys/fs/cgroup"},
        {"version 1 not mounted", kUnifiedMountinfo, {1, "/a"}, nullptr, nullptr},
        {"a container's own group as the top",
         "40 30 0:33 /docker/f00d /sys/fs/cgroup/memory ro,nosuid - cgroup cgroup rw,memory\n",
         {1, "/docker/f00d"},
         "/docker/f00d",
         "/sys/fs/cgroup/memory"},
        {"a mount that does not show the group, then one that does",
         "40 30 0:33 /other /mnt/a rw - cgroup cgroup rw,memory\n"
         "41 30 0:33 / /mnt/b rw - cgroup cgroup rw,memory\n",
         {1, "/others/g"},
         "/",
         "/mnt/b"},
        {"a space in the mount point",
         "40 30 0:33 / /mnt/cgroup\\040v2 rw - cgroup2 cgroup2 rw\n",
         {2, "/"},
         "/",
         "/mnt/cgroup v2"},
        {"a torn line", "40 30 0:33 / /mnt/x rw - cgroup\n", {1, "/"}, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto found = cg::MemoryMount(c.mountinfo, c.membership);
        EXPECT_EQ(found.has_value(), c.root != nullptr) << c.what;
        if (found) {
            EXPECT_EQ(found->root, c.root) << c.what;
            EXPECT_EQ(found->point, c.point) << c.what;
        }
    }
}

TEST(ControlGroup, TheGroupAndEachAncestorTheMountShows)
{
    using Folders = std::vector<std::string>;
    const cg::Mount host{"/", "/sys/fs/cgroup/memory"};
    const cg::Mount container{"/docker/f00d", "/sys/fs/cgroup"};
    const struct {
        const char* what;
        cg::Mount mount;
        const char* path;
        Folders folders;
    } cases[] = {
        {"nested",
         host,
         "/a/b/c",
         {"/sys/fs/cgroup/memory/a/b/c", "/sys/fs/cgroup/memory/a/b", "/sys/fs/cgroup/memory/a"}},
        {"the root, which has no limit", host, "/", {}},
        {"a trailing slash", host, "/a/", {"/sys/fs/cgroup/memory/a"}},
        {"the container's own group, above which nothing shows", container, "/docker/f00d", {"/sys/fs/cgroup"}},
        {"a group in the container", container, "/docker/f00d/app", {"/sys/fs/cgroup/app", "/sys/fs/cgroup"}},
        {"outside the container's part", container, "/docker/other", {}},
        {"a name that only begins like the container's", container, "/docker/f00dd", {}},
        {"outside the reader's namespace", host, "/../../elsewhere", {}},
        {"the hierarchy mounted at /", {"/", "/"}, "/a/b", {"/a/b", "/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cg::GroupFolders(c.mount, c.path), c.folders) << c.what;
}

TEST(ControlGroup, TheLimitAndUsageFiles)
{
    const struct {
        const char* text;
        std::optional<std::uint64_t> limit;
    } limits[] = {
        {"314572800\n", 314572800},
        {"0\n", 0},
        {"max\n", std::nullopt},                  // version 2: no limit
        {"9223372036854771712\n", std::nullopt},  // version 1: no limit, 4 KiB pages
        {"9223372036854710272\n", std::nullopt},  // the same with 64 KiB pages
        {"", std::nullopt},
        {"12ab\n", std::nullopt},
        {"-1\n", std::nullopt},
    };
    for (const auto& c : limits)
        EXPECT_EQ(cg::Limit(c.text), c.limit) << c.text;
    EXPECT_EQ(cg::Usage("1084215296\n"), 1084215296u);
    EXPECT_EQ(cg::Usage("max\n"), std::nullopt);
    EXPECT_EQ(cg::Usage(""), std::nullopt);
}

TEST(ControlGroup, OnlyTheInactivePageCacheCountsAsReclaimable)
{
    // Version 1 gives the group's own figures, then its whole subtree's as total_*.
    const char* v1 = "cache 207790080\n"
                     "rss 500000000\n"
                     "inactive_file 1000\n"
                     "active_file 90000000\n"
                     "hierarchical_memory_limit 9223372036854771712\n"
                     "total_cache 207790080\n"
                     "total_inactive_file 116867072\n"
                     "total_active_file 90922496\n";
    // Version 2's figures count the subtree already.
    const char* v2 = "anon 400000000\n"
                     "file 120000000\n"
                     "active_file 20000000\n"
                     "inactive_file 100000000\n"
                     "shmem 5000000\n";
    EXPECT_EQ(cg::ReclaimableCache(v1, 1), 116867072u);
    EXPECT_EQ(cg::ReclaimableCache(v2, 2), 100000000u);
    EXPECT_EQ(cg::ReclaimableCache("anon 1\nfile 2\n", 2), 0u);
    EXPECT_EQ(cg::ReclaimableCache("", 1), 0u);

    EXPECT_EQ(cg::Left(300 * kMiB, 100 * kMiB, 0), 200 * kMiB);
    EXPECT_EQ(cg::Left(300 * kMiB, 100 * kMiB, 40 * kMiB), 240 * kMiB);
    EXPECT_EQ(cg::Left(300 * kMiB, 100 * kMiB, 200 * kMiB), 300 * kMiB);  // a stale figure counts no more
    EXPECT_EQ(cg::Left(300 * kMiB, 310 * kMiB, 0), 0u);                   // over its limit, as usage may be
}

// Group files as a test gives them, read as the system's would be.
struct FakeFiles {
    explicit FakeFiles(std::map<std::string, std::string> given = {}) : files(std::move(given)) {}

    std::map<std::string, std::string> files;
    mutable std::vector<std::string> read;

    cg::Reader Reader() const
    {
        return [this](const std::string& path) -> std::optional<std::string> {
            read.push_back(path);
            const auto found = files.find(path);
            if (found == files.end())
                return std::nullopt;
            return found->second;
        };
    }
};

TEST(ControlGroup, TheLeastThatTheGroupAndItsAncestorsLeave)
{
    const std::string group = "/sys/fs/cgroup/memory/session/tests";
    const std::string parent = "/sys/fs/cgroup/memory/session";
    const auto groups = cg::FindGroups(kHybridCgroup, kHybridMountinfo);
    ASSERT_EQ(groups.version, 1);
    ASSERT_EQ(groups.folders, (std::vector<std::string>{group, parent}));

    const std::string unlimited = "9223372036854771712\n";
    const struct {
        const char* what;
        std::string groupLimit, groupUsage, parentLimit, parentUsage;
        std::uint64_t left;
    } cases[] = {
        {"no limit anywhere", unlimited, "50000000\n", unlimited, "900000000\n", kNone},
        {"the group's own limit", "314572800\n", "104857600\n", unlimited, "900000000\n", 200 * kMiB},
        {"a parent's limit binds the group too", unlimited, "104857600\n", "524288000\n", "419430400\n", 100 * kMiB},
        {"the nearer limit is the less", "314572800\n", "104857600\n", "2147483648\n", "419430400\n", 200 * kMiB},
        {"the farther limit is the less", "314572800\n", "104857600\n", "524288000\n", "471859200\n", 50 * kMiB},
    };
    for (const auto& c : cases) {
        FakeFiles fake{{{group + "/memory.limit_in_bytes", c.groupLimit},
                        {group + "/memory.usage_in_bytes", c.groupUsage},
                        {parent + "/memory.limit_in_bytes", c.parentLimit},
                        {parent + "/memory.usage_in_bytes", c.parentUsage}}};
        EXPECT_EQ(cg::LeastLeft(groups, fake.Reader()), c.left) << c.what;
    }
}

TEST(ControlGroup, OnlyALimitedGroupsFiguresAreRead)
{
    const auto groups = cg::FindGroups(kUnifiedCgroup, kUnifiedMountinfo);
    ASSERT_EQ(groups.version, 2);
    const std::string scope = "/sys/fs/cgroup/user.slice/user-1000.slice/session-2.scope";
    const std::string user = "/sys/fs/cgroup/user.slice/user-1000.slice";
    const std::string slice = "/sys/fs/cgroup/user.slice";
    ASSERT_EQ(groups.folders, (std::vector<std::string>{scope, user, slice}));
    FakeFiles fake{{{scope + "/memory.max", "max\n"},
                    {scope + "/memory.current", "10000000\n"},
                    {user + "/memory.max", "1073741824\n"},
                    {user + "/memory.current", "943718400\n"},
                    {user + "/memory.stat", "anon 700000000\ninactive_file 104857600\n"},
                    {slice + "/memory.current", "943718400\n"}}};  // memory.max unreadable: bounds nothing
    // 1024 MiB less 900 MiB charged, of which 100 MiB is inactive page cache.
    EXPECT_EQ(cg::LeastLeft(groups, fake.Reader()), 224 * kMiB);
    EXPECT_EQ(fake.read,
              (std::vector<std::string>{scope + "/memory.max", user + "/memory.max", user + "/memory.current",
                                        user + "/memory.stat", slice + "/memory.max"}));

    // A limit whose usage cannot be read bounds nothing rather than all.
    FakeFiles torn{{{user + "/memory.max", "1073741824\n"}}};
    EXPECT_EQ(cg::LeastLeft(groups, torn.Reader()), kNone);
    // Where no memory group is seen, nothing is read.
    FakeFiles none;
    EXPECT_EQ(cg::LeastLeft(cg::FindGroups("0::/\n", kUnifiedMountinfo), none.Reader()), kNone);
    EXPECT_TRUE(none.read.empty());
}

}  // namespace
