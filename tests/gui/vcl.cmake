tavo_add_test(tst_vcl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vcl.cpp
  LIBS tavo_vcl
  LABELS gui)
