tavo_add_test(tst_wire SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wire.cpp LIBS tavo_core LABELS unit)
tavo_add_test(tst_dataset SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dataset.cpp LIBS tavo_core LABELS unit)
tavo_add_test(tst_wire_format SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_wire_format.cpp LIBS tavo_core LABELS unit)
