# Text routines: string utilities, character codes, switch lines and init files, RANDFILE, and
# the console's number and picture forms.
add_library(lexi_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/strings.cc
  ${CMAKE_CURRENT_LIST_DIR}/char_codes.cc
  ${CMAKE_CURRENT_LIST_DIR}/switch_line.cc
  ${CMAKE_CURRENT_LIST_DIR}/randfile.cc
  ${CMAKE_CURRENT_LIST_DIR}/number_format.cc)
target_link_libraries(lexi_text PUBLIC lexi_console lexi_fs)
