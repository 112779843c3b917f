#!/usr/bin/env bash
# The arm64 root's programs run whatever the host has done with binfmt_misc,
# and the host keeps its mounts and handlers as they were. The host's states:
#   unmounted       binfmt_misc not mounted (nothing starts its service);
#   mounted         mounted, as systemd mounts it at boot, with no arm64 handler
#                   (and two builds at once, the handler there for the one that ends last);
#   mounted-qemu    mounted, and binfmt-support's qemu-aarch64 registered in it.
# Each state is made in a mount namespace of its own that stands for the host.
# The kernel keeps one set of handlers for all mounts, so the handler this test
# registers for a state it removes after; a state it cannot make without taking
# a handler from the real host is named and left out. Needs root, as
# scripts/arm64-root.sh does.
#   test_arm64_binfmt.sh [STATE...]   (all three by default)
set -euo pipefail
cd "$(dirname "$0")/../.."
lock=/run/lock/fillprograms-binfmt.lock
misc=/proc/sys/fs/binfmt_misc

# The kernel's handlers, one a line with its state and flags, read on a mount
# of binfmt_misc of its own while no run of scripts/arm64-root.sh holds the lock.
handlers() {
  flock -x "$lock" unshare --mount --propagation private sh -ec '
    d=$(mktemp -d)
    mount -t binfmt_misc binfmt_misc "$d"
    for f in "$d"/*; do
      case ${f##*/} in register | status) continue ;; esac
      echo "${f##*/}: $(head -n 1 "$f"), $(grep "^flags:" "$f" || true)"
    done
    umount "$d"
    rmdir "$d"'
}
mounts() { grep -w binfmt_misc /proc/self/mountinfo || true; }

if [ "${1:-}" = --as-host ]; then
  state=$2
  # This namespace's binfmt_misc as the state has it.
  while awk -v m="$misc" '$5 == m { found = 1 } END { exit !found }' /proc/self/mountinfo; do umount "$misc"; done
  [ "$state" = unmounted ] || mount -t binfmt_misc binfmt_misc "$misc"
  added=0 status=0
  if [ "$state" = mounted-qemu ] && [ ! -e "$misc/qemu-aarch64" ]; then
    update-binfmts --enable qemu-aarch64
    added=1
  fi
  if [ "$state" = mounted ] && handlers | grep -q '^qemu-aarch64: enabled'; then
    echo "$state: left out, as the host has qemu-aarch64 registered"
    exit 77
  fi
  mounts_before=$(mounts)
  handlers_before=$(handlers)
  if [ "$state" = mounted ]; then
    # A second build at the same time, that ends after this one: the handler
    # is still there for it when the first leaves.
    meet=$(mktemp -d)
    mkfifo "$meet/ready" "$meet/go"
    mkdir "$meet/root"
    scripts/arm64-root.sh with "$meet/root" -- sh -c 'echo >"$1/ready"; read -r _ <"$1/go"; chroot "$1/root" uname -m' \
      second "$meet" >"$meet/out" 2>&1 &
    second=$!
    timeout 300 sh -c 'read -r _ <"$1/ready"' - "$meet"
  fi
  copy=$(mktemp -d)
  machine=$(scripts/arm64-root.sh with "$copy" -- chroot "$copy" uname -m 2>&1) || true
  rmdir "$copy"
  if [ "$state" = mounted ]; then
    timeout 60 sh -c 'echo >"$1/go"' - "$meet"
    wait "$second" || true
    second_machine=$(cat "$meet/out")
    rm -rf "$meet"
    if [ "$second_machine" != aarch64 ]; then
      echo "$state: the build that ended second, its root's uname -m gave: $second_machine"; status=1
    fi
  fi
  mounts_after=$(mounts)
  handlers_after=$(handlers)
  [ "$added" = 0 ] || echo -1 >"$misc/qemu-aarch64"
  if [ "$machine" != aarch64 ]; then
    echo "$state: the root's uname -m gave: $machine"; status=1
  fi
  if [ "$mounts_before" != "$mounts_after" ]; then
    printf '%s: binfmt_misc mounts before:\n%s\nafter:\n%s\n' "$state" "$mounts_before" "$mounts_after"; status=1
  fi
  if [ "$handlers_before" != "$handlers_after" ]; then
    printf '%s: handlers before:\n%s\nafter:\n%s\n' "$state" "$handlers_before" "$handlers_after"; status=1
  fi
  [ "$status" = 1 ] || echo "$state: arm64 programs run; the mounts and handlers as found"
  exit "$status"
fi

scripts/arm64-root.sh >/dev/null  # made, or found in the cache
states=("$@")
[ "$#" -gt 0 ] || states=(unmounted mounted mounted-qemu)
mounts_before=$(mounts)
handlers_before=$(handlers)
status=0 ran=0
for state in "${states[@]}"; do
  rc=0
  unshare --mount --propagation private "$0" --as-host "$state" || rc=$?
  case $rc in
    0) ran=$((ran + 1)) ;;
    77) ;;
    *) status=1 ran=$((ran + 1)) ;;
  esac
done
if [ "$mounts_before" != "$(mounts)" ] || [ "$handlers_before" != "$(handlers)" ]; then
  printf 'the host changed: mounts before:\n%s\nafter:\n%s\nhandlers before:\n%s\nafter:\n%s\n' \
    "$mounts_before" "$(mounts)" "$handlers_before" "$(handlers)"
  status=1
fi
[ "$ran" -gt 0 ] || exit 77
exit "$status"
