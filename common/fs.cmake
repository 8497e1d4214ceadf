# File-system, drive and process services: drives, DOS names, file services, process, line
# reader, EXTFSPEC.
add_library(lexi_fs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/drives.cc
  ${CMAKE_CURRENT_LIST_DIR}/dos_names.cc
  ${CMAKE_CURRENT_LIST_DIR}/file_services.cc
  ${CMAKE_CURRENT_LIST_DIR}/process.cc
  ${CMAKE_CURRENT_LIST_DIR}/line_reader.cc
  ${CMAKE_CURRENT_LIST_DIR}/extfspec.cc)
