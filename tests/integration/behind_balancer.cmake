# Two nodes on one store behind HAProxy with the PROXY protocol.
tavo_add_test(tst_behind_balancer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_behind_balancer.cpp
  LIBS tavo_core
  LABELS integration)
tavo_also_on_postgresql(tst_behind_balancer)
