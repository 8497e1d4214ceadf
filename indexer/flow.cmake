# lexi_indexer_flow: the indexer's main flow, switches and help, control files and directory
# walker; leximill: the program, built into the top of the build tree.
add_library(lexi_indexer_flow STATIC
  ${CMAKE_CURRENT_LIST_DIR}/indexer_switches.cc
  ${CMAKE_CURRENT_LIST_DIR}/indexer_help.cc
  ${CMAKE_CURRENT_LIST_DIR}/control_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/walker.cc
  ${CMAKE_CURRENT_LIST_DIR}/core_lock.cc
  ${CMAKE_CURRENT_LIST_DIR}/main_flow.cc)
target_link_libraries(lexi_indexer_flow PUBLIC lexi_indexer_core lexi_indexdb lexi_common)

add_executable(leximill ${CMAKE_CURRENT_LIST_DIR}/main.cc)
target_link_libraries(leximill PRIVATE lexi_indexer_flow)
set_target_properties(leximill PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
lexi_program_link_options(leximill)
