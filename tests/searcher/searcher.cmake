# Tests of the searcher: switches, requests, result formats and the result menu in process; the
# lexiseek program end to end on indexes that leximill builds, and on a real terminal under tmux
# (the search, and the result menu with its viewers).
lexi_add_test(searcher_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/searcher_switches_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/requests_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/result_format_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/browse_test.cc
  LIBS lexi_searcher)

lexi_add_test(lexiseek_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cc
  LIBS lexi_indexdb lexi_common)
add_dependencies(lexiseek_e2e_test lexiseek leximill)

lexi_add_test(lexiseek_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmux_test.cc
  LIBS lexi_indexdb lexi_common)
add_dependencies(lexiseek_tmux_test lexiseek leximill)

lexi_add_test(lexiseek_menu_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/browse_tmux_test.cc
  LIBS lexi_indexdb lexi_common)
add_dependencies(lexiseek_menu_tmux_test lexiseek leximill browsit)
