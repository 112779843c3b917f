#!/usr/bin/env bash
# Two builds of the same sources give the same packages, byte for byte: one from
# this tree, one from a copy of it elsewhere, in other time zones, under other
# umasks and at other times. What differs is shown (diffoscope where installed).
# Each package's record of what built it (its .buildinfo) is the same too, but
# for its Build-Date. No package or record holds the path of a source or build folder.
#   test_reproducible.sh deb [ARCH]     the .deb of scripts/build-deb.sh [--arch ARCH]
#   test_reproducible.sh windows ARCH   the plain cross-build's .exe, zip and installer
#   test_reproducible.sh web            the site's zip of scripts/build-web.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
kind=$1
arch=${2:-}
work="$root/build-repro-$kind$arch"
rm -rf "$work"
mkdir -p "$work"
# The Windows packages' and the site's second build on another file system where there is one
# (a tmpfs), which lists a folder's files in another order than the first's. The
# .deb's stays on the tree's: CPack adds the sizes of its folders, which depend
# on the file system, into the Installed-Size field.
other_fs=$work
[ "$kind" != deb ] && [ -w /dev/shm ] && other_fs=/dev/shm
elsewhere=$(mktemp -d -p "$other_fs" fill-repro.XXXXXX)
trap 'rm -rf "$work" "$elsewhere"' EXIT
mkdir -p "$elsewhere/source"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
# The tree as it stands, committed or not.
git ls-files -z --cached --others --exclude-standard | tar --null -T - -c | tar -x -C "$elsewhere/source"

# build SOURCE BUILD: the package files of one build, one per line
build() {
  local src=$1 b=$2
  if [ "$kind" = deb ]; then
    "$src/scripts/build-deb.sh" ${arch:+--arch "$arch"} "$b" >/dev/null
    (cd "$b" && ls *.deb *.buildinfo)
  elif [ "$kind" = web ]; then
    "$src/scripts/build-web.sh" "$b" >/dev/null
    (cd "$b" && ls *-web.zip *-web.zip.buildinfo)
  else
    (cmake -S "$src" -B "$b" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-mingw-$arch.cmake" &&
     cmake --build "$b" && cmake --build "$b" --target package) >/dev/null
    (cd "$b" && ls symbolfill/symbolfill.exe letterfill/letterfill.exe randomfill/randomfill.exe *.zip *-setup.exe \
                   *.zip.buildinfo *-setup.exe.buildinfo)
  fi
}

# A cross-build's second build finds the same root by another path: where the
# root lies leaves no trace either.
cache=$(realpath -m "${XDG_CACHE_HOME:-$HOME/.cache}")
second_cache=$cache
if [ "$kind" = deb ] && [ -n "$arch" ]; then
  mkdir -p "$cache/fillprograms" "$elsewhere/cache"
  ln -s "$cache/fillprograms" "$elsewhere/cache/fillprograms"
  second_cache=$elsewhere/cache
fi

first="$work/first"
second="$elsewhere/source/build-other"
files=$( (umask 022; TZ=UTC build "$root" "$first") 2>"$work/first.log" ) || { tail -n 30 "$work/first.log"; exit 1; }
# The copy is no git checkout: its records name the first's commit, as a release's sources would.
(umask 077; export XDG_CACHE_HOME=$second_cache FILL_COMMIT; FILL_COMMIT=$(scripts/build-record.sh --commit)
 TZ=Pacific/Kiritimati build "$elsewhere/source" "$second") >/dev/null 2>"$work/second.log" || { tail -n 30 "$work/second.log"; exit 1; }

status=0
# same FILE: the two builds' FILE are the same (a record's Build-Date aside)
same() {
  case $1 in
    *.buildinfo) cmp -s <(grep -v '^Build-Date:' "$first/$1") <(grep -v '^Build-Date:' "$second/$1") ;;
    *) cmp -s "$first/$1" "$second/$1" ;;
  esac
}
for f in $files; do
  if same "$f"; then
    case $f in
      *.buildinfo) echo "same record: $f" ;;
      *) echo "same bytes: $f $(sha256sum <"$first/$f" | cut -d' ' -f1)" ;;
    esac
  else
    echo "DIFFERENT: $f"; status=1
    if [[ $f == *.buildinfo ]]; then
      diff "$first/$f" "$second/$f" | head -n 60 || true
    elif command -v diffoscope >/dev/null; then
      diffoscope --no-progress --max-report-size 200000 "$first/$f" "$second/$f" | head -n 150 || true
    else
      cmp -l "$first/$f" "$second/$f" | head -n 20 || true
    fi
  fi
done

# Each record tells the truth about its build: the checksums of its package, the
# versions installed here of the packages it names (the root's, PACKAGE:ARCH,
# are the root's own), the build's SOURCE_DATE_EPOCH, and among its packages the
# toolchain of its kind.
case $kind$arch in
  deb) toolchain="qt6-base-dev g++" ;;
  debarm64) toolchain="g++-aarch64-linux-gnu qt6-base-dev:arm64 libc6-dev:arm64 qemu-user-static" ;;
  web) toolchain="emscripten nodejs python3-fonttools" ;;
  windows*) toolchain="g++-mingw-w64-${arch//_/-} mingw-w64-${arch//_/-}-dev nsis" ;;
esac
native=$(dpkg --print-architecture)
installed=$(dpkg-query -W -f '${binary:Package} ${Version}\n' | sed "s/:$native / /")
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -lpackaging/linux/changelog -STimestamp)}
records=0
for f in $files; do
  [[ $f == *.buildinfo ]] || continue
  records=$((records + 1))
  record=$first/$f
  sums=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$record")
  [ -n "$sums" ] || { echo "$f: names no package"; status=1; }
  while read -r sum size name; do
    if [ "$(sha256sum <"$first/$name" | cut -d' ' -f1) $(stat -c %s "$first/$name")" != "$sum $size" ]; then
      echo "$f: the checksum of $name is not the package's"; status=1
    fi
  done <<<"$sums"
  named=$(sed -n 's/^ \([^ ]*\) (= \(.*\)),\{0,1\}$/\1 \2/p' "$record")
  wrong=$(grep -v '^[^ ]*:[^ ]* ' <<<"$named" | grep -vxF -f <(echo "$installed") || true)
  if [ -n "$wrong" ]; then
    echo "$f: not the versions installed here:"; head -n 10 <<<"$wrong"; status=1
  fi
  for p in $toolchain; do
    grep -q "^$p " <<<"$named" || { echo "$f: does not name $p"; status=1; }
  done
  grep -qx " SOURCE_DATE_EPOCH=\"$epoch\"" "$record" || { echo "$f: not the build's SOURCE_DATE_EPOCH $epoch"; status=1; }
done
[ "$records" -gt 0 ] || { echo "no record of what built the packages"; status=1; }

# No folder's path inside: the package's files unpacked, and the files themselves.
unpacked="$work/unpacked"
mkdir -p "$unpacked"
for f in $files; do
  case $f in
    *.deb) dpkg-deb -x "$first/$f" "$unpacked/${f%.deb}" ;;
    *.zip) (cd "$unpacked" && python3 -m zipfile -e "$first/$f" "${f%.zip}") ;;
  esac
done
leaks=$( { grep -rlaF -e "$root" -e "$elsewhere" -e "$cache" "$unpacked" || true
           for f in $files; do strings -a "$first/$f" | grep -qF -e "$root" -e "$elsewhere" -e "$cache" && echo "$f"; done || true; } )
if [ -n "$leaks" ]; then
  echo "a build path is written into: $leaks"; status=1
fi
exit $status
