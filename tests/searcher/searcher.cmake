# Tests of the searcher: switches, requests and result formats in process.
lexi_add_test(searcher_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/searcher_switches_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/requests_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/result_format_test.cc
  LIBS lexi_searcher)
