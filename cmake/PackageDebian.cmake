# The Debian package: `cmake --build build --target package` writes one .deb with the
# three programs and what the desktop needs of them (cmake/InstallProgram.cmake).

set(FILL_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog)
fill_gzip(${FILL_LINUX_DATA}/changelog ${FILL_CHANGELOG}.gz "Changelog of the package")
add_custom_target(fill_changelog ALL DEPENDS ${FILL_CHANGELOG}.gz)
install(FILES ${FILL_LINUX_DATA}/copyright ${FILL_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/fillprograms)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME fillprograms)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Seed aad43d03 maintainers <maintainers@users.noreply.c-seed-aad43d03.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three small programs that fill a list from one source")
# CPack puts the summary first; this is the rest. No double quotes: CPack takes them apart.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Three independent programs that share one window design: an output list and
a large button, «Заполнить» (Russian for fill). Each click fills an array
from the program's source and appends its elements to the list, one per line.
 * symbolfill, «Символы»: the texts of five input fields;
 * letterfill, «Буквы»: the lines of the text file ~/f1.txt;
 * randomfill, «Случайные числа»: ten random numbers from 0 to 99.
They take no arguments, read no settings and write no file.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the binaries link decide the dependencies. The host's
# dpkg-shlibdeps reads only its own architecture's: a cross-build is given the
# target's (scripts/build-deb.sh has the target's dpkg-shlibdeps compute them),
# and dpkg names the target's architecture, where CPack would take the host's.
if(CMAKE_CROSSCOMPILING)
  set(FILL_DEB_DEPENDS "" CACHE STRING "Depends of the cross-built package, from the target's dpkg-shlibdeps")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${FILL_DEB_DEPENDS}")
  execute_process(COMMAND dpkg-architecture -t${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
                  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
# The classic 8-point face, without which a scalable one takes over; the
# buttons' narrow face, without which they take the window's; and Qt's
# Wayland platform, without which a Wayland desktop runs the programs through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, fonts-liberation, qt6-wayland")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
