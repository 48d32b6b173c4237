# The method catalog and the shape of the three proxies built from it.
tavo_add_test(tst_catalog_proxies
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_catalog_proxies.cpp
  LIBS tavo_proxies
  LABELS unit)
tavo_add_test(tst_calendar
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_calendar.cpp
  LIBS tavo_appserver
  LABELS unit)
