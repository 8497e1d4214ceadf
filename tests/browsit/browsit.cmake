# Tests of the viewer: its line index (against the indexer's line reader), arguments and screen
# (headless, reading cells), and the browsit program run as a child (plain output, errors) and
# in a tmux pane.
lexi_add_test(browsit_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/line_index_test.cc
  LIBS lexi_browsit lexi_fs)
