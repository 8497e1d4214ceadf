# Tests of the word rules: upper-casing and the word cutter.
lexi_add_test(words_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/words_test.cc
  LIBS lexi_words)
