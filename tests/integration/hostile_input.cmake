tavo_add_test(tst_hostile_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hostile_input.cpp
  LIBS tavo_proxies Qt6::Sql
  LABELS integration
  TIMEOUT 300)
