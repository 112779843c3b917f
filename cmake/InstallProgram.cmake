# Installs a program with what a Linux desktop needs to offer it: its desktop entry,
# its icon in the hicolor theme, its AppStream metadata and its manual page. On
# Windows the icon, the manifest and the version information are resources of the
# executable, which is all there is to install.

set(FILL_LINUX_DATA ${CMAKE_CURRENT_LIST_DIR}/../packaging/linux)
# AppStream wants a reverse domain name as a component's id. The project's only
# domain is that of its commit address; "example" is a reserved top-level domain,
# so the id claims nobody else's name.
set(FILL_APPSTREAM_ID_PREFIX example.c_seed_aad43d03)
set(FILL_SCREENSHOT_BASE_URL "" CACHE STRING
    "Web address where the docs/ folder is published, for the screenshots in the AppStream metadata (empty: none)")

# The copyright file names the holders of the whole work (its "Files: *"
# paragraph) and who answers for it (Upstream-Contact, its address left out):
# what the Windows programs and installer say of their maker.
function(fill_read_copyright)
  file(STRINGS ${FILL_LINUX_DATA}/copyright lines ENCODING UTF-8)
  set(in_all_files FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Upstream-Contact: *([^<]*[^< ]) *<")
      set(FILL_PUBLISHER "${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(line MATCHES "^Files: ")
      set(in_all_files FALSE)
      if(line STREQUAL "Files: *")
        set(in_all_files TRUE)
      endif()
    elseif(in_all_files AND line MATCHES "^Copyright: *(.*)$")
      set(FILL_COPYRIGHT "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

fill_read_copyright()
if(NOT FILL_PUBLISHER OR NOT FILL_COPYRIGHT)
  message(FATAL_ERROR "packaging/linux/copyright: no Upstream-Contact or no Copyright for Files: *")
endif()
# The name Windows shows for the three programs together: the installed folder,
# the list of installed programs and each executable's product name.
set(FILL_WINDOWS_PRODUCT "Fill programs")

if(NOT WIN32 AND NOT EMSCRIPTEN)
  find_program(FILL_IMAGEMAGICK_CONVERT convert REQUIRED)
  find_program(FILL_GZIP gzip REQUIRED)
endif()

# A file compressed as Debian installs its documentation: gzip -9n, with no
# name or date inside, so that a rebuild gives the same bytes.
function(fill_gzip source output comment)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${FILL_GZIP} -9nf ${plain}
    DEPENDS ${source}
    COMMENT "${comment}")
endfunction()

function(fill_install_program name caption)
  # A browser's program is a page of the site, which the web backend makes.
  if(EMSCRIPTEN)
    components_web_program(${name} "${caption}")
    return()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    # The copyright file states no licence: the holders keep every right.
    components_program_resources(${name}
      XPM ${CMAKE_CURRENT_SOURCE_DIR}/${name}.xpm
      DESCRIPTION "${caption}"
      PRODUCT "${FILL_WINDOWS_PRODUCT}"
      VERSION ${PROJECT_VERSION}
      COMPANY "${FILL_PUBLISHER}"
      COPYRIGHT "© ${FILL_COPYRIGHT}. All rights reserved."
      ASSEMBLY_NAME ${FILL_APPSTREAM_ID_PREFIX}.${name})
    set_property(GLOBAL APPEND PROPERTY FILL_WINDOWS_PROGRAMS ${name} ${caption})
    return()
  endif()
  set(data ${FILL_LINUX_DATA})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/desktop)

  # The menu shows the window's caption to Russian users.
  set(entry ${data}/${name}.desktop)
  file(STRINGS ${entry} russian ENCODING UTF-8 REGEX "^Name\\[ru\\]=")
  if(NOT russian STREQUAL "Name[ru]=${caption}")
    message(FATAL_ERROR "${entry}: Name[ru] is not the caption \"${caption}\"")
  endif()
  install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  # The 32 x 32 picture, and larger sizes by whole factors: pixel repetition keeps
  # the 16-colour drawing crisp. Only the picture and its palette: no gamma to shift
  # the colours, and no dates, so a rebuild gives the same files.
  set(xpm ${CMAKE_CURRENT_SOURCE_DIR}/${name}.xpm)
  set(generated)
  foreach(size 32 64 128 256)
    set(png ${out}/${size}/${name}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/${size}
      COMMAND ${FILL_IMAGEMAGICK_CONVERT} ${xpm} -sample ${size}x${size}
              -define png:exclude-chunks=bKGD,cHRM,date,gAMA,time ${png}
      DEPENDS ${xpm}
      COMMENT "Icon of ${name}, ${size} x ${size}")
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    list(APPEND generated ${png})
  endforeach()

  # The manual page and the metadata state the changelog's version and date.
  set(version ${PROJECT_VERSION})
  set(date ${FILL_RELEASE_DATE})
  configure_file(${data}/${name}.1.in ${out}/man/${name}.1 @ONLY)
  fill_gzip(${out}/man/${name}.1 ${out}/${name}.1.gz "Manual page of ${name}")
  install(FILES ${out}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND generated ${out}/${name}.1.gz)

  set(id ${FILL_APPSTREAM_ID_PREFIX}.${name})
  set(screenshots "")
  if(FILL_SCREENSHOT_BASE_URL)
    string(REGEX REPLACE "/+$" "" base "${FILL_SCREENSHOT_BASE_URL}")
    string(CONCAT screenshots
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The window of ${name}</caption>\n"
      "      <image>${base}/${name}.png</image>\n"
      "    </screenshot>\n"
      "  </screenshots>\n")
  endif()
  configure_file(${data}/${name}.metainfo.xml.in ${out}/${id}.metainfo.xml @ONLY)
  install(FILES ${out}/${id}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  add_custom_target(${name}_desktop_data ALL DEPENDS ${generated})
endfunction()
