# Tests of the indexer's main flow, switches, control files and walker, and the end-to-end runs
# of the leximill program.
lexi_add_test(indexer_flow_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/indexer_switches_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/control_file_test.cc
  LIBS lexi_indexer_flow)

lexi_add_test(leximill_e2e_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cc
  LIBS lexi_indexer_core lexi_indexdb lexi_common)
add_dependencies(leximill_e2e_test leximill)

# Reads an installed database end to end and checks its invariants (the soak and tmux tests).
add_executable(db_check ${CMAKE_CURRENT_LIST_DIR}/db_check.cc)
target_link_libraries(db_check PRIVATE lexi_indexer_core)
set_target_properties(db_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
add_dependencies(leximill_e2e_test db_check)

lexi_add_test(leximill_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tmux_test.cc
  LIBS lexi_indexdb lexi_common)
add_dependencies(leximill_tmux_test leximill)

# The crash soak (kills and overlapping runs at random moments, every database checked): 50
# rounds in every test run; `make soak SOAK_KILLS=1000` runs more.
add_test(NAME leximill_soak COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/soak.sh ${PROJECT_BINARY_DIR})
set_tests_properties(leximill_soak PROPERTIES ENVIRONMENT SOAK_KILLS=50 TIMEOUT 900)
