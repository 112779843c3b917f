# A post-build step of CPack: the record of what built each package
# (scripts/build-record.sh), <package>.buildinfo, where the package goes (CPack
# copies the package there once this step has run).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  cmake_path(GET package FILENAME name)
  execute_process(COMMAND ${CPACK_FILL_RECORD} ${CPACK_PACKAGE_DIRECTORY}/${name}.buildinfo
                          "${CPACK_FILL_BUILD_DEPENDS}" ${package}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
