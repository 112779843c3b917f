#!/usr/bin/env bash
# The record of what built a package, written by Debian's dpkg-genbuildinfo as
# it writes a .buildinfo: the source's version, the installed versions of the
# packages the build needs (with what they need, and build-essential's), the
# build's variables of the environment (SOURCE_DATE_EPOCH among them) and the
# checksums of the files; and the commit built, as Commit.
#   build-record.sh OUT "BUILD-DEPENDS" FILE...
#   build-record.sh --commit       the commit the record would name
# The files lie in one folder. FILL_RECORD_ROOT=DIR ARCH "BUILD-DEPENDS": a
# cross-build's libraries came from the root DIR of architecture ARCH; their
# versions, from its package database, join the list as PACKAGE:ARCH.
# FILL_COMMIT names the commit where the sources are no git checkout (a copy).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")

# The commit, and "modified" when the tree differs from it.
commit() {
  if [ -n "${FILL_COMMIT:-}" ]; then
    echo "$FILL_COMMIT"
  elif git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "$(git -C "$source" rev-parse HEAD)$([ -z "$(git -C "$source" status --porcelain)" ] || echo ' modified')"
  else
    echo unknown
  fi
}
if [ "${1:-}" = --commit ]; then commit; exit; fi

out=$(realpath -m "$1")
depends=$2
shift 2
[ "$#" -gt 0 ] || { echo "usage: build-record.sh OUT BUILD-DEPENDS FILE..." >&2; exit 2; }
changelog=$source/packaging/linux/changelog
# As dpkg-buildpackage does: the time of the changelog's newest entry, which
# cmake/Reproducible.cmake gives every output too.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -l"$changelog" -STimestamp)}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir "$tree/debian"
files_dir=$(cd "$(dirname "$1")" && pwd)
for f in "$@"; do echo "$(basename "$f") utils optional"; done >"$tree/debian/files"

# record DEPENDS [ADMINDIR]: dpkg-genbuildinfo's .buildinfo on standard output
record() {
  printf 'Source: fillprograms\nBuild-Depends: %s\n\nPackage: fillprograms\nArchitecture: any\nDescription: fill programs\n' \
    "$1" >"$tree/debian/control"
  (cd "$tree" && dpkg-genbuildinfo --build=binary ${2:+--admindir="$2"} -l"$changelog" -u"$files_dir" -O)
}
installed() { sed -n '/^Installed-Build-Depends:/,/^[^ ]/{/^ /{s/,$//;p}}'; }

record "$depends" >"$tree/host"
if [ -n "${FILL_RECORD_ROOT:-}" ]; then
  read -r root arch root_depends <<<"$FILL_RECORD_ROOT"
  record "$root_depends" "$root/var/lib/dpkg" | installed | sed "s/^ \([^ ]*\)/ \1:$arch/" >"$tree/root"
else
  : >"$tree/root"
fi
# The host's file with the commit after Version, and the root's packages among its own, in order.
{ installed <"$tree/host"; cat "$tree/root"; } | LC_ALL=C sort -u | sed '$!s/$/,/' >"$tree/list"
awk -v commit="$(commit)" -v list="$tree/list" '
  /^Installed-Build-Depends:/ { print; while ((getline line < list) > 0) print line; skip = 1; next }
  skip && /^ / { next }
  { skip = 0; print }
  /^Version:/ { print "Commit: " commit }' "$tree/host" >"$out"
