tavo_add_test(tst_hostile_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hostile_input.cpp
  LIBS tavo_proxies Qt6::Sql
  LABELS integration
  TIMEOUT 300)
# It measures the server's peak memory and waits on slots freed by other connections: run
# alone, so another test's load does not stretch its waits.
set_tests_properties(tst_hostile_input PROPERTIES RUN_SERIAL TRUE)
