tavo_add_test(tst_connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_connection.cpp
  LIBS tavo_proxies
  LABELS integration)
