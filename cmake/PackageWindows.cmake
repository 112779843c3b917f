# The cross-build's package target (CPack): per architecture, a zip of the three
# programs with a readme, and an NSIS installer made by makensis from our own
# script, packaging/windows/NSIS.template.in. Names carry the version and the
# architecture: fillprograms-1.0-windows-x86_64.zip, ...-x86_64-setup.exe.

# A Windows program's folder holds its executables: no bin/ below it.
set(CMAKE_INSTALL_BINDIR .)

set(FILL_WINDOWS_DIR ${CMAKE_CURRENT_LIST_DIR}/../packaging/windows)
cmake_path(NORMAL_PATH FILL_WINDOWS_DIR)

# What the packages are called; the installer adds "-setup" (cpack_project.cmake).
set(FILL_PACKAGE_FILE_NAME fillprograms-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})

# The readme of the zip and of the installed folder: UTF-8 with a byte-order mark
# and CRLF line ends, which every Notepad reads.
string(ASCII 239 187 191 FILL_UTF8_BOM)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(FILL_WINDOWS_BITS 64-bit)
else()
  set(FILL_WINDOWS_BITS 32-bit)
endif()
file(READ ${FILL_WINDOWS_DIR}/readme.txt.in FILL_README)
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/readme.txt CONTENT "${FILL_UTF8_BOM}${FILL_README}" @ONLY
     NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/readme.txt DESTINATION .)

# CPack reads the programs' captions once every program has been added
# (fill_install_program records them), so its part runs at the end of the
# top-level directory.
function(fill_windows_cpack)
  get_property(programs GLOBAL PROPERTY FILL_WINDOWS_PROGRAMS)
  if(NOT programs)
    message(FATAL_ERROR "No program recorded for the Windows packages (fill_install_program)")
  endif()
  set(shortcuts "")
  set(unshortcuts "")
  set(icon "")
  while(programs)
    list(POP_FRONT programs name caption)
    if(NOT icon)
      set(icon ${name}.exe)
    endif()
    string(APPEND shortcuts "  CreateShortcut \"$SMPROGRAMS\\${caption}.lnk\" \"$INSTDIR\\${name}.exe\"\n")
    string(APPEND unshortcuts "  Delete \"$SMPROGRAMS\\${caption}.lnk\"\n")
  endwhile()

  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_VERBATIM_VARIABLES ON) # the NSIS lines below keep their quotes and backslashes
  set(CPACK_PACKAGE_NAME fillprograms)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME ${FILL_PACKAGE_FILE_NAME})
  set(CPACK_PACKAGE_VENDOR "${FILL_PUBLISHER}")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "${FILL_WINDOWS_PRODUCT}")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY fillprograms)
  set(CPACK_FILL_PROJECT_CONFIG ${FILL_WINDOWS_DIR}/cpack_project.cmake)
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${FILL_WINDOWS_DIR}/cpack_uninstall_lists.cmake)
  # Each package's record, once the zip has its final bytes: the cross-compiler,
  # its libraries and the installer's compiler, among what the build needs.
  list(APPEND CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/PackageRecord.cmake)
  set(CPACK_FILL_RECORD ${PROJECT_SOURCE_DIR}/scripts/build-record.sh)
  string(REPLACE _ - mingw_arch ${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_FILL_BUILD_DEPENDS "cmake, ninja-build, g++-mingw-w64-${mingw_arch}, nsis, python3")

  # The installer: our script in place of CPack's template, read as UTF-8.
  set(CPACK_MODULE_PATH ${FILL_WINDOWS_DIR})
  set(CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS "INPUTCHARSET UTF8")
  set(CPACK_NSIS_DISPLAY_NAME "${FILL_WINDOWS_PRODUCT} (${FILL_WINDOWS_BITS})")
  # The installer's own version information, as the programs carry theirs.
  components_version_quad(${PROJECT_VERSION} CPACK_NSIS_FILL_VERSION_QUAD)
  set(CPACK_NSIS_FILL_PRODUCT "${FILL_WINDOWS_PRODUCT}")
  set(CPACK_NSIS_FILL_COPYRIGHT "© ${FILL_COPYRIGHT}. All rights reserved.")
  set(CPACK_NSIS_FILL_ARCH ${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_NSIS_FILL_SHORTCUTS "${shortcuts}")
  set(CPACK_NSIS_FILL_UNSHORTCUTS "${unshortcuts}")
  set(CPACK_NSIS_FILL_ICON ${icon}) # the list of programs shows the first program's icon
  include(CPack)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL fill_windows_cpack)
