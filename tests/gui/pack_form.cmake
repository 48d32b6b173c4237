tavo_add_test(tst_packform
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_packform.cpp
  LIBS tavo_diagnostics
  LABELS gui)
