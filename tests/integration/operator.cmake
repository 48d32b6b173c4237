# The server's log lines and level flag, and --version of the server and the tools.
tavo_add_test(tst_operator
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_operator.cpp
  LIBS tavo_proxies
  LABELS integration)
target_compile_definitions(tst_operator PRIVATE TAVO_VERSION_TEXT="${TAVO_VERSION_TEXT}")
add_dependencies(tst_operator tavo-call tavo-load tavo-barcode)
set_property(TEST tst_operator APPEND PROPERTY ENVIRONMENT
  "TAVO_BIN_CALL=$<TARGET_FILE:tavo-call>"
  "TAVO_BIN_LOAD=$<TARGET_FILE:tavo-load>"
  "TAVO_BIN_BARCODE=$<TARGET_FILE:tavo-barcode>")
