# The reader is compiled in directly: it needs nothing of the data module it sits beside.
tavo_add_test(tst_inifile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_inifile.cpp
          ${CMAKE_SOURCE_DIR}/src/connection/IniFile.cpp
  LIBS tavo_core
  LABELS unit)
