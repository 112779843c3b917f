# Installs a program with its desktop entry and its 32 x 32 icon. On Windows the
# icon is a resource of the executable, which is all there is to install.
function(fill_install_program name caption)
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(WIN32)
    components_program_icon(${name} ${CMAKE_CURRENT_SOURCE_DIR}/${name}.xpm)
    set_property(GLOBAL APPEND PROPERTY FILL_WINDOWS_PROGRAMS ${name} ${caption})
    return()
  endif()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/${name}.xpm
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
  set(entry "${CMAKE_CURRENT_BINARY_DIR}/${name}.desktop")
  file(WRITE ${entry}
    "[Desktop Entry]\nType=Application\nName=${caption}\nExec=${name}\nIcon=${name}\n"
    "StartupWMClass=${name}\nCategories=Utility;\n")
  install(FILES ${entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endfunction()
