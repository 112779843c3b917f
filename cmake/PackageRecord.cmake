# A post-build step of CPack: beside each package, <package>.buildinfo, the
# record of what built it (scripts/build-record.sh).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND ${CPACK_FILL_RECORD} ${package}.buildinfo "${CPACK_FILL_BUILD_DEPENDS}" ${package}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
