# The method catalog over the real wire: a test-only server that records what arrives and
# answers by kind, the proxies' shape, and tavo-call against the real tavo-server.
add_executable(tavo-echo-server ${CMAKE_CURRENT_LIST_DIR}/echo_server.cpp)
target_link_libraries(tavo-echo-server PRIVATE tavo_appserver)

tavo_add_test(tst_catalog_wire
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_catalog_wire.cpp ${CMAKE_CURRENT_LIST_DIR}/EchoLog.cpp
  LIBS tavo_proxies tavo_call_lib
  LABELS integration)
add_dependencies(tst_catalog_wire tavo-echo-server)
set_property(TEST tst_catalog_wire APPEND PROPERTY ENVIRONMENT
  "TAVO_ECHO_SERVER_BIN=$<TARGET_FILE:tavo-echo-server>")


tavo_add_test(tst_catalog_methods
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_catalog_methods.cpp
  LIBS tavo_proxies tavo_boleto_render
  LABELS integration)

tavo_add_test(tst_tavo_call
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tavo_call.cpp ${CMAKE_CURRENT_LIST_DIR}/EchoLog.cpp
  LIBS tavo_dbx
  LABELS integration)
add_dependencies(tst_tavo_call tavo-echo-server tavo-call)
set_property(TEST tst_tavo_call APPEND PROPERTY ENVIRONMENT
  "TAVO_ECHO_SERVER_BIN=$<TARGET_FILE:tavo-echo-server>"
  "TAVO_CALL_BIN=$<TARGET_FILE:tavo-call>")

# The server on PostgreSQL as well.
tavo_also_on_postgresql(tst_catalog_methods tst_tavo_call)
