# The site's first page: each program with its icon, its caption, and its
# English name and its line on what it does as its desktop entry gives them;
# how to install a program as an app; and the version.

set(FILL_WEB_DESKTOP_ENTRIES ${PROJECT_SOURCE_DIR}/packaging/linux CACHE INTERNAL "Where each program's name and line come from")

# Sets out_<key> for each key of name's desktop entry: Name, Comment, Comment_ru.
function(fill_web_desktop_entry name)
  set(entry ${FILL_WEB_DESKTOP_ENTRIES}/${name}.desktop)
  file(STRINGS ${entry} lines ENCODING UTF-8)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${entry})
  foreach(key Name Comment Comment[ru])
    set(value "")
    foreach(line IN LISTS lines)
      string(FIND "${line}" "${key}=" at)
      if(at EQUAL 0)
        string(LENGTH "${key}=" skip)
        string(SUBSTRING "${line}" ${skip} -1 value)
      endif()
    endforeach()
    if(value STREQUAL "")
      message(FATAL_ERROR "${entry}: no ${key}")
    endif()
    string(REPLACE "[ru]" "_ru" var "out_${key}")
    set(${var} "${value}" PARENT_SCOPE)
  endforeach()
endfunction()

# The page's text is written into HTML: the few characters that would be markup.
function(fill_web_html_escape var text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# programs: name and caption, one pair after another.
function(fill_web_first_page template output programs)
  # On a page letterfill reads the file the user gives it, not one in the
  # home folder as its desktop entry says.
  set(FILL_WEB_COMMENT_letterfill "List the lines of the text file you choose or drop onto the window")
  set(FILL_WEB_COMMENT_RU_letterfill "Выводит в список строки текстового файла, который вы выберете или перетащите на окно")
  set(FILL_WEB_PROGRAM_ITEMS "")
  while(programs)
    list(POP_FRONT programs name caption)
    fill_web_desktop_entry(${name})
    set(out_Caption "${caption}")
    if(DEFINED FILL_WEB_COMMENT_${name})
      set(out_Comment "${FILL_WEB_COMMENT_${name}}")
      set(out_Comment_ru "${FILL_WEB_COMMENT_RU_${name}}")
    endif()
    foreach(v Caption Name Comment Comment_ru)
      fill_web_html_escape(${v} "${out_${v}}")
    endforeach()
    string(APPEND FILL_WEB_PROGRAM_ITEMS
      "    <li class=\"program\">\n"
      "      <h3><a href=\"${name}/\"><img src=\"${name}/icon-32.png\" width=\"64\" height=\"64\" alt=\"\">${Caption}</a>"
      " <span class=\"english\" lang=\"en\">${Name}</span></h3>\n"
      "      <p>${Comment_ru}.</p>\n"
      "      <p class=\"english\" lang=\"en\">${Comment}.</p>\n"
      "    </li>\n")
  endwhile()
  set(FILL_WEB_VERSION ${PROJECT_VERSION})
  set(FILL_WEB_RELEASE_DATE ${FILL_RELEASE_DATE})
  configure_file(${template} ${output} @ONLY)
endfunction()
