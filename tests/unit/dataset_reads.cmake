tavo_add_test(tst_dataset_reads
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dataset_reads.cpp
  LIBS tavo_core
  LABELS unit)
