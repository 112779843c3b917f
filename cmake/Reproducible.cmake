# Builds that anyone can repeat: the same sources give the same bytes, whatever
# the folders, the clock, the time zone and the umask of the machine.
#
# The time every output carries is SOURCE_DATE_EPOCH when the environment sets
# it (as Debian's builders do), else the date of the changelog's newest entry.
# No build path is written into an object: both folders are mapped to fixed
# names (the build folder last, as it may lie inside the source folder and the
# last matching map wins).

set(FILL_CHANGELOG_FILE ${CMAKE_CURRENT_LIST_DIR}/../packaging/linux/changelog)
cmake_path(NORMAL_PATH FILL_CHANGELOG_FILE)

# The changelog's newest entry names the version and the release date that the
# metadata states; the project's version has to agree with it. Sets
# FILL_RELEASE_DATE (YYYY-MM-DD) and FILL_RELEASE_EPOCH (seconds since 1970, UTC).
function(fill_read_changelog)
  file(STRINGS ${FILL_CHANGELOG_FILE} lines ENCODING UTF-8)
  list(GET lines 0 first)
  string(REGEX MATCH "\\(([^)]*)\\)" _ "${first}")
  if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/linux/changelog is at ${CMAKE_MATCH_1}, the project at ${PROJECT_VERSION}")
  endif()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  foreach(line IN LISTS lines)
    if(line MATCHES "^ -- .*  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
      # Whole numbers without leading zeros, which math() would not read as decimal.
      set(sign ${CMAKE_MATCH_7})
      list(FIND months ${CMAKE_MATCH_2} month)
      foreach(i 1 3 4 5 6 8 9)
        set(m${i} ${CMAKE_MATCH_${i}})
      endforeach()
      foreach(i 1 3 4 5 6 8 9)
        string(REGEX REPLACE "^0+(.)" "\\1" n${i} ${m${i}})
      endforeach()
      set(day ${n1})
      set(year ${n3})
      math(EXPR month "${month} + 1")
      # Days since 1970-01-01 of the civil date, the year counted from March so
      # that the leap day comes last.
      set(y ${year})
      if(month LESS_EQUAL 2)
        math(EXPR y "${year} - 1")
      endif()
      math(EXPR era "${y} / 400")
      math(EXPR yoe "${y} - ${era} * 400")
      math(EXPR doy "(153 * ((${month} + 9) % 12) + 2) / 5 + ${day} - 1")
      math(EXPR days "${era} * 146097 + ${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy} - 719468")
      math(EXPR epoch "${days} * 86400 + ${n4} * 3600 + ${n5} * 60 + ${n6}")
      math(EXPR offset "${n8} * 3600 + ${n9} * 60")
      math(EXPR epoch "${epoch} ${sign} -${offset}")
      string(REGEX REPLACE "^(.)$" "0\\1" month ${month})
      string(REGEX REPLACE "^(.)$" "0\\1" day ${day})
      set(FILL_RELEASE_DATE "${year}-${month}-${day}" PARENT_SCOPE)
      set(FILL_RELEASE_EPOCH ${epoch} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "packaging/linux/changelog: no trailer line with a date")
endfunction()

fill_read_changelog()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(FILL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  set(FILL_SOURCE_DATE_EPOCH ${FILL_RELEASE_EPOCH})
endif()

add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.;-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
# A cross-build's headers come from its root, wherever that lies: named as on
# the target, as a native build there names them. Both the root's path and the
# one without links, by which find_package names what it finds there.
if(CMAKE_SYSROOT)
  file(REAL_PATH ${CMAKE_SYSROOT} fill_real_sysroot)
  add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${CMAKE_SYSROOT}=;-ffile-prefix-map=${fill_real_sysroot}=>")
endif()

if(WIN32)
  # A PE header holds the link time unless told otherwise.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# CPack's archives and packages give every entry SOURCE_DATE_EPOCH as its time
# (packaging/cpack_project.cmake sets it for the cpack run), and the folders they
# hold fixed modes (packaging/cpack_staged_modes.cmake).
set(fill_packaging ${CMAKE_CURRENT_LIST_DIR}/../packaging)
cmake_path(NORMAL_PATH fill_packaging)
set(CPACK_PROJECT_CONFIG_FILE ${fill_packaging}/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${fill_packaging}/cpack_staged_modes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${fill_packaging}/cpack_sorted_zip.cmake)
set(CPACK_FILL_EPOCH ${FILL_SOURCE_DATE_EPOCH})
