# Console tests: headless screen model, keys, mouse, drawing and helpers; and the real terminal
# under tmux (console_demo is the program that tmux runs).
lexi_add_test(console_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/console_screen_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/console_input_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/console_render_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/console_helpers_test.cc
  LIBS lexi_console)

