# setup in the page: its entry goes into the page's program beside envset's, so
# that both run on one drive C; xterm.js, installed by npm from the pinned
# package-lock beside this file (ZEB_XTERM_DIR: its node_modules/@xterm/xterm),
# is copied into the site with the terminal's script.
target_sources(envset PRIVATE ${CMAKE_CURRENT_LIST_DIR}/setup_page.cpp)
target_link_libraries(envset PRIVATE zeb_setup)
if(NOT ZEB_XTERM_DIR OR NOT EXISTS ${ZEB_XTERM_DIR}/lib/xterm.js)
  message(FATAL_ERROR "ZEB_XTERM_DIR must name an installed @xterm/xterm (./zeb.sh web installs it)")
endif()
foreach(f lib/xterm.js css/xterm.css LICENSE)
  get_filename_component(name ${f} NAME)
  if(name STREQUAL "LICENSE")
    set(name xterm.LICENSE)
  endif()
  add_custom_command(OUTPUT ${site}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${ZEB_XTERM_DIR}/${f} ${site}/${name}
    DEPENDS ${ZEB_XTERM_DIR}/${f} VERBATIM)
  list(APPEND copied ${site}/${name})
endforeach()
