#!/usr/bin/env bash
# Runs a Windows console program under Wine: wine_run.sh PREFIX PROCESSOR PROGRAM [ARGS...]
# (CTest's emulator of a Windows build). PREFIX is made on the first run, for
# the build's processor (x86_64: 64-bit; else 32-bit), and its wineserver ends
# with the program.
set -euo pipefail
prefix=$1 processor=$2
shift 2
# In the Russian locale the Wine suites use: the ANSI code page is Windows-1251.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
if [ "$processor" = x86_64 ]; then export WINEARCH=win64; else export WINEARCH=win32; fi
# A console program draws nothing: no display, so that Wine starts no window.
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$prefix/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
rc=0
wine "$@" || rc=$?
wineserver -w
exit "$rc"
