# The server's data store on real SQLite files in temporary folders.
tavo_add_test(tst_store_data
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_data.cpp
  LIBS tavo_store
  LABELS unit)
tavo_add_test(tst_store_queries
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_queries.cpp
  LIBS tavo_store
  LABELS unit)
tavo_add_test(tst_store_boleto
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_boleto.cpp
  LIBS tavo_store
  LABELS unit)
# A store made by the previous schema version, upgraded in place.
tavo_add_test(tst_store_migration
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_store_migration.cpp
  LIBS tavo_store
  LABELS unit)
target_compile_definitions(tst_store_migration PRIVATE
  TAVO_FIXTURES="${CMAKE_CURRENT_LIST_DIR}/fixtures")
# The same store tests on PostgreSQL (free-query and migration tests of SQLite files stay
# on SQLite).
tavo_also_on_postgresql(tst_store_data tst_store_boleto)
