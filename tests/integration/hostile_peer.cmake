tavo_add_test(tst_hostile_peer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_hostile_peer.cpp
  LIBS tavo_startup Qt6::Sql
  LABELS integration
  TIMEOUT 300)
