# The PROXY protocol header and the balancers trusted to send it.
tavo_add_test(tst_proxy_header
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_proxy_header.cpp
  LIBS tavo_appserver
  LABELS unit)
