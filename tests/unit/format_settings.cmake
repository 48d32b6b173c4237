tavo_add_test(tst_formatsettings
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_formatsettings.cpp
  LIBS tavo_core
  LABELS unit)
