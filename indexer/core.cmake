# lexi_indexer_core: the word list, the document reader and the finishing phase of the indexer.
add_library(lexi_indexer_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/word_list.cc
  ${CMAKE_CURRENT_LIST_DIR}/word_runs.cc
  ${CMAKE_CURRENT_LIST_DIR}/document_reader.cc
  ${CMAKE_CURRENT_LIST_DIR}/document_items.cc
  ${CMAKE_CURRENT_LIST_DIR}/document_blocks.cc
  ${CMAKE_CURRENT_LIST_DIR}/read_ahead.cc
  ${CMAKE_CURRENT_LIST_DIR}/checksum.cc
  ${CMAKE_CURRENT_LIST_DIR}/database_seal.cc
  ${CMAKE_CURRENT_LIST_DIR}/database_check.cc
  ${CMAKE_CURRENT_LIST_DIR}/finish.cc)
find_package(Threads REQUIRED)
target_link_libraries(lexi_indexer_core PUBLIC lexi_indexdb lexi_common Threads::Threads)
