# What makes each program's page an app that can be installed and runs
# offline: its web app manifest, its icons, and a service worker that caches
# its files; and the zip of the whole site.

set(FILL_WEB_SITE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/site CACHE INTERNAL "The installable site's sources")
find_program(FILL_IMAGEMAGICK_CONVERT convert REQUIRED)

# The manifest and icons of program `name` in `folder`, and its worker once it
# is linked. The icons are its 32 x 32 picture and larger by whole factors,
# as the Linux icons are: pixel repetition keeps the 16-colour drawing crisp.
function(fill_web_installable name caption folder)
  set(xpm ${CMAKE_CURRENT_SOURCE_DIR}/${name}.xpm)
  set(outputs)
  foreach(size 32 192 512)
    set(png ${folder}/icon-${size}.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${FILL_IMAGEMAGICK_CONVERT} ${xpm} -sample ${size}x${size}
              -define png:exclude-chunks=bKGD,cHRM,date,gAMA,time ${png}
      DEPENDS ${xpm}
      COMMENT "Web icon of ${name}, ${size} x ${size}")
    list(APPEND outputs ${png})
  endforeach()
  set(FILL_WEB_CAPTION "${caption}")
  configure_file(${FILL_WEB_SITE_SOURCES}/manifest.webmanifest.in ${folder}/manifest.webmanifest @ONLY)
  add_custom_target(${name}_installable DEPENDS ${outputs})
  add_dependencies(${name} ${name}_installable)
  # After the link, when every file it caches is there.
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DPROGRAM=${name}
            -DTEMPLATE=${FILL_WEB_SITE_SOURCES}/sw.js.in -P ${FILL_WEB_SITE_SOURCES}/service_worker.cmake
    COMMENT "Service worker of ${name}")
  # A change to the worker's sources writes it again.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${FILL_WEB_SITE_SOURCES}/sw.js.in
    ${FILL_WEB_SITE_SOURCES}/service_worker.cmake)
endfunction()

# The site as one zip beside its folder, once every program is built.
function(fill_web_site_zip)
  set(top fillprograms-${PROJECT_VERSION}-web)
  set(zip ${PROJECT_BINARY_DIR}/${top}.zip)
  get_property(programs GLOBAL PROPERTY FILL_WEB_PROGRAMS)
  set(targets)
  while(programs)
    list(POP_FRONT programs name caption)
    list(APPEND targets ${name})
  endwhile()
  add_custom_target(fill_web_zip ALL
    COMMAND ${CMAKE_COMMAND} -DSITE=${FILL_WEB_SITE} -DTOP=${top} -DZIP=${zip} -DEPOCH=${FILL_SOURCE_DATE_EPOCH}
            -P ${FILL_WEB_SITE_SOURCES}/site_zip.cmake
    BYPRODUCTS ${zip}
    COMMENT "The site's zip, ${top}.zip")
  add_dependencies(fill_web_zip ${targets} fill_web_font)
endfunction()
