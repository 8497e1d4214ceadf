# The console: screen model, terminal drawing and input, keys, mouse, and the console helpers.
add_library(lexi_console STATIC
  ${CMAKE_CURRENT_LIST_DIR}/cp437.cc
  ${CMAKE_CURRENT_LIST_DIR}/screen.cc
  ${CMAKE_CURRENT_LIST_DIR}/vt_renderer.cc
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder.cc
  ${CMAKE_CURRENT_LIST_DIR}/terminal.cc
  ${CMAKE_CURRENT_LIST_DIR}/console.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_cells.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_input.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_line_input.cc
  ${CMAKE_CURRENT_LIST_DIR}/console_helpers.cc)
target_link_libraries(lexi_console PUBLIC lexi_fs)
