# Console tests: headless screen model, keys, mouse, drawing and helpers; and the real terminal
# under tmux (console_demo is the program that tmux runs).
lexi_add_test(console_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/console_screen_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/console_input_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/console_render_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/console_helpers_test.cc
  LIBS lexi_console)

add_executable(console_demo ${CMAKE_CURRENT_LIST_DIR}/tmux/console_demo.cc)
target_link_libraries(console_demo PRIVATE lexi_console)

lexi_add_test(console_tmux_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/console_tmux_test.cc
  LIBS lexi_console)
target_compile_definitions(console_tmux_test PRIVATE
  CONSOLE_DEMO="$<TARGET_FILE:console_demo>")
add_dependencies(console_tmux_test console_demo)

lexi_add_test(windman_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/windman_test.cc
  LIBS lexi_console)

lexi_add_test(boxmenu_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boxmenu_test.cc
  LIBS lexi_console)
