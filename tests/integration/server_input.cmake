tavo_add_test(tst_server_input
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_server_input.cpp
  LIBS tavo_proxies Qt6::Sql
  LABELS integration)

# The server on PostgreSQL as well.
tavo_also_on_postgresql(tst_server_input)

# Free queries bounded by the flags, and stopped when their client leaves, on both stores.
tavo_add_test(tst_query_limits
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_query_limits.cpp
  LIBS tavo_proxies
  LABELS integration)
tavo_also_on_postgresql(tst_query_limits)
