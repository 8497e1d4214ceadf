# Tests of the switch lines and init files.
lexi_add_test(switches_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/switch_line_test.cc
  LIBS lexi_switches)
