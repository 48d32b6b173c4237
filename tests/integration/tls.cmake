# TLS between the client and the server, with certificates the test makes with openssl.
tavo_add_test(tst_tls
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_tls.cpp
  LIBS tavo_boleto_session tavo_proxies
  LABELS integration)
