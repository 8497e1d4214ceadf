# Tests of the indexer core: word list, document reader, finishing and installation.
lexi_add_test(indexer_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/word_list_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/document_reader_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/finish_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/word_runs_test.cc
  LIBS lexi_indexer_core)
