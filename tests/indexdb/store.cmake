# Tests of the table store and the index database schema.
lexi_add_test(indexdb_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/table_store_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/store_model_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/store_modes_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/store_errors_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/store_damage_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/schema_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/index_codec_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/record_sorter_test.cc
  LIBS lexi_indexdb)
