# Settling debts from the banks' return files and Pix statements, against a real tavo-server.
tavo_add_test(tst_settlement
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/settlement/tst_settlement.cpp
          ${CMAKE_CURRENT_LIST_DIR}/settlement/ReturnFileWriter.h
  LIBS tavo_proxies tavo_boleto_render Qt6::Sql
  LABELS integration
  TIMEOUT 600)
target_include_directories(tst_settlement PRIVATE ${CMAKE_CURRENT_LIST_DIR}/settlement)
add_dependencies(tst_settlement tavo-server)
tavo_also_on_postgresql(tst_settlement)
