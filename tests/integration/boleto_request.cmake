# The boleto request: its tables on their own, and the whole request against a real
# tavo-server. The session helper is shared with the PDF test and the benchmark.
add_library(tavo_boleto_session STATIC
  ${CMAKE_CURRENT_LIST_DIR}/boleto/BoletoSession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/boleto/BoletoSession.h)
target_include_directories(tavo_boleto_session PUBLIC ${CMAKE_CURRENT_LIST_DIR}/boleto)
target_link_libraries(tavo_boleto_session PUBLIC tavo_testsupport tavo_debtwindow Qt6::Sql)

tavo_add_test(tst_boleto_tables
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto/tst_boleto_tables.cpp
  LIBS tavo_debtwindow
  LABELS unit)
tavo_add_test(tst_boleto_request
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto/tst_boleto_request.cpp
  LIBS tavo_boleto_session
  LABELS integration)
tavo_add_test(tst_boleto_pdf
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto/tst_boleto_pdf.cpp
  LIBS tavo_boleto_session
  LABELS integration)
# The server's side of the money path: forged and repeated requests through the wire to a
# server whose day is fixed, and the slips they leave.
tavo_add_test(tst_boleto_money_path
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto/tst_boleto_money_path.cpp
  LIBS tavo_proxies Qt6::Sql
  LABELS integration
  TIMEOUT 300)
# The bank slip of each supported bank and its Pix code, through the server and the client.
tavo_add_test(tst_boleto_banks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto/tst_boleto_banks.cpp
  LIBS tavo_boleto_session tavo_boleto_render
  LABELS integration
  TIMEOUT 300)
target_compile_definitions(tst_boleto_banks PRIVATE TAVO_BARCODE_BIN="$<TARGET_FILE:tavo-barcode>")
add_dependencies(tst_boleto_banks tavo-barcode tavo-server)

# The server on PostgreSQL as well.
tavo_also_on_postgresql(tst_boleto_request tst_boleto_pdf tst_boleto_money_path tst_boleto_banks)
