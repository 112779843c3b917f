#!/usr/bin/env bash
# The arm64 Debian 12 root that the arm64 package is cross-built against and
# tested in, made with mmdebstrap from the sources this machine's apt uses and
# kept in the user's cache, keyed by what it holds.
#   arm64-root.sh                  makes the root where it is missing or stale; prints its path last
#   arm64-root.sh with DIR -- CMD  runs CMD in a private mount namespace in which DIR is
#                                  a throw-away copy of the root (an overlay on a tmpfs),
#                                  with /proc, /sys, /dev and an empty /tmp, ready for chroot
# Needs root: chroot, mounts, and the binfmt registration that runs arm64 programs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

suite=bookworm
# What the cross-build, its tests, dpkg-shlibdeps and the installed programs need.
packages=(qt6-base-dev libgtest-dev libc6-dev dpkg-dev fonts-dejavu-core)

# Running arm64 programs by themselves (chroot, mmdebstrap), in a private mount
# namespace. The kernel keeps one set of binfmt_misc handlers for every mount of
# it, the host's included where the host has one (systemd mounts it at boot,
# and mounting it again there fails with "already mounted"). So binfmt_misc is
# mounted on a folder of the namespace's own; a qemu-aarch64 handler that the
# host registered with the fix-binary flag (which serves inside a chroot) is
# used as it is; else one of ours is registered from qemu-user-static's rule.
# The last run out, by a lock each run holds shared, removes ours: the host's
# handlers are left as they were found.
#   in_namespace CMD...
binfmt_lock=/run/lock/fillprograms-binfmt.lock
in_namespace() {
  FILL_BINFMT_LOCK=$binfmt_lock unshare --mount --propagation private sh -ec '
    misc=$(mktemp -d)
    mount -t binfmt_misc binfmt_misc "$misc"
    ours=$misc/fillprograms-aarch64
    exec 8>>"$FILL_BINFMT_LOCK"
    flock -s 8
    leave() {
      if flock -n -x 8 && [ -e "$ours" ]; then echo -1 >"$ours"; fi
      umount "$misc" && rmdir "$misc"
    }
    trap leave EXIT
    trap "exit 130" INT TERM HUP
    if ! { [ "$(head -n 1 "$misc/qemu-aarch64" 2>/dev/null)" = enabled ] &&
           grep -q "^flags: .*F" "$misc/qemu-aarch64"; }; then
      # Another run may register it between the test and the write.
      [ -e "$ours" ] || sed "s/^:qemu-aarch64:/:fillprograms-aarch64:/" /usr/lib/binfmt.d/qemu-aarch64.conf \
        >"$misc/register" 2>/dev/null || [ -e "$ours" ]
    fi
    "$@"' in-namespace "$@"
}

# The .list and .sources files apt reads here, which the root's apt reads too.
sources() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && echo "$f"
  done
  return 0
}

qt_version() {  # qt_version [ADMINDIR]: the version of Qt the tools (host) or libraries (root) are
  local admin=${1:-/var/lib/dpkg} package=libqt6core6
  [ -z "${1:-}" ] && package=qt6-base-dev-tools
  dpkg-query --admindir="$admin" -W -f '${Version}' "$package" 2>/dev/null || echo none
}

make_root() {
  local cache key dir root host mapfile_sources
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/fillprograms
  mkdir -p "$cache"
  mapfile -t mapfile_sources < <(sources)
  [ "${#mapfile_sources[@]}" -gt 0 ] || { echo "no apt sources in /etc/apt to make the arm64 root from" >&2; exit 1; }
  key=$( { echo "arm64 $suite ${packages[*]}"; cat "${mapfile_sources[@]}"; } | sha256sum | cut -c1-16)
  dir=$cache/arm64-root-$key
  root=$dir/root
  host=$(qt_version)
  exec 9>"$cache/arm64-root.lock"
  flock 9
  # A root with another Qt than the host's tools is made again, once for each Qt
  # of the host's (its stamp names the host's it was made for): the sources may have moved on.
  if [ -e "$dir/complete" ] && [ "$(qt_version "$root/var/lib/dpkg")" != "$host" ] &&
     [ "$(cat "$dir/complete")" != "$host" ]; then
    echo "arm64 root: its Qt $(qt_version "$root/var/lib/dpkg") is not the host's $host; making it again" >&2
    rm -f "$dir/complete"
  fi
  if [ ! -e "$dir/complete" ]; then
    # Roots of other keys are outdated by this one.
    find "$cache" -maxdepth 1 -name 'arm64-root-*' ! -name "arm64-root-$key" -exec rm -rf {} +
    rm -rf "$dir"
    mkdir -p "$dir"
    echo "arm64 root: making $root (a few minutes)" >&2
    local include
    include=$(IFS=,; echo "${packages[*]}")
    in_namespace mmdebstrap --quiet --arch=arm64 --variant=apt --include="$include" "$suite" "$root" "${mapfile_sources[@]}" >&2
    echo "$host" >"$dir/complete"
  fi
  flock -u 9
  local theirs
  theirs=$(qt_version "$root/var/lib/dpkg")
  if [ "$theirs" != "$host" ]; then
    echo "The arm64 root's Qt is $theirs, which the sources offer, but the host's Qt tools are $host: install Qt $theirs on the host (qt6-base-dev-tools) and run again." >&2
    exit 1
  fi
  echo "$root"
}

with_root() {  # with_root DIR -- CMD...
  local dir=$1 root
  shift
  [ "${1:-}" = -- ] && shift
  root=$(make_root)
  # The overlay's layers, DIR's copy and /tmp's tmpfs end with the namespace.
  layers=$(mktemp -d)  # global: the trap runs after the function has returned
  trap 'rmdir "$layers"' EXIT
  FILL_LOWER=$root FILL_LAYERS=$layers FILL_DIR=$dir in_namespace sh -ec '
    mount -t tmpfs tmpfs "$FILL_LAYERS"
    mkdir "$FILL_LAYERS/upper" "$FILL_LAYERS/work"
    mount -t overlay overlay -o "lowerdir=$FILL_LOWER,upperdir=$FILL_LAYERS/upper,workdir=$FILL_LAYERS/work" "$FILL_DIR"
    mount -t proc proc "$FILL_DIR/proc"
    mount --rbind /sys "$FILL_DIR/sys"
    mount --rbind /dev "$FILL_DIR/dev"
    mount -t tmpfs tmpfs "$FILL_DIR/tmp"
    exec "$@"' with-root "$@"
}

WITH_ARM64=1 "$here/install-deps.sh" >&2
case ${1:-} in
  "") make_root ;;
  with) shift; with_root "$@" ;;
  *) echo "usage: arm64-root.sh [with DIR -- CMD...]" >&2; exit 2 ;;
esac
