# Tests of the viewer: its line index (against the indexer's line reader), arguments and screen
# (headless, reading cells), and the browsit program run as a child (plain output, errors) and
# in a tmux pane.
lexi_add_test(browsit_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/browse_args_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/line_index_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/mapped_file_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/screen_test.cc
  LIBS lexi_browsit lexi_fs)

lexi_add_test(browsit_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/browsit_e2e_test.cc
  LIBS)
add_dependencies(browsit_e2e_test browsit)

lexi_add_test(browsit_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/browsit_tmux_test.cc
  LIBS)
add_dependencies(browsit_tmux_test browsit)
