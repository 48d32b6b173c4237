tavo_add_test(tst_vcl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_vcl.cpp
  LIBS tavo_vcl
  LABELS gui)
if(TAVO_SANITIZE)
  # These tests throw through Qt's event dispatch on purpose (the default error handler);
  # Qt is not exception-safe there and leaves its event objects behind. Our own code is
  # leak-checked by every other test.
  set_property(TEST tst_vcl APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
