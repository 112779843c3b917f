# Cross-building for Debian arm64 against an arm64 root (scripts/arm64-root.sh
# makes one), given as -DCMAKE_SYSROOT=DIR. The host's Qt tools (moc, uic, rcc)
# serve the root's Qt libraries, so both must be the same Qt version.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
if(NOT CMAKE_SYSROOT)
  message(FATAL_ERROR "Give the arm64 root as -DCMAKE_SYSROOT=DIR (scripts/arm64-root.sh prints it).")
endif()
# Debian's libraries sit in multiarch folders the cross-compiler does not search by itself.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
# Tests and anything else run at build time run in qemu, the root's libraries
# first; Qt under qemu finds no plugins of its own accord.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${CMAKE_SYSROOT} -E
    QT_PLUGIN_PATH=${CMAKE_SYSROOT}/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/qt6/plugins)
