# Tests of the text routines: strings, character codes, number forms.
lexi_add_test(text_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/strings_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/char_codes_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/number_format_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/cp437_test.cc
  LIBS lexi_text)
