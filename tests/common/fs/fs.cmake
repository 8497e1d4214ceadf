# Tests of the file-system, drive and process services.
add_executable(fs_child ${CMAKE_CURRENT_LIST_DIR}/fs_child.cc)
target_link_libraries(fs_child PRIVATE lexi_fs)

lexi_add_test(fs_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/child_program_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/drives_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/dos_names_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/file_services_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/extfspec_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/line_reader_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/process_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/program_files_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/randfile_test.cc
  LIBS lexi_fs)
target_compile_definitions(fs_test PRIVATE LEXI_FS_CHILD="$<TARGET_FILE:fs_child>")
add_dependencies(fs_test fs_child)
