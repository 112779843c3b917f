# Run by CPack on the packages it made: a zip's members again, in the order of
# their names. CPack adds them in the order the file system lists a folder in,
# which differs between machines. The same archiver (cmake -E tar) with the same
# SOURCE_DATE_EPOCH and time zone (packaging/cpack_project.cmake) writes them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${package}
                  OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" members "${members}")
  list(SORT members)
  foreach(member IN LISTS members)
    if(IS_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY}/${member})
      message(FATAL_ERROR "${package}: a folder as a member (${member}) would be packed twice")
    endif()
  endforeach()
  list(JOIN members "\n" list)
  file(WRITE ${package}.members "${list}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${package} --format=zip --files-from=${package}.members
                  WORKING_DIRECTORY ${CPACK_TOPLEVEL_DIRECTORY} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${package}.members)
endforeach()
