# The debt query window: marking rules on a hand-made list, and the whole window against
# a real tavo-server.
tavo_add_test(tst_markingrules
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_markingrules.cpp ${CMAKE_CURRENT_LIST_DIR}/DebtListFixture.cpp
  LIBS tavo_debtwindow
  LABELS gui)
if(TARGET tavo-server)
  tavo_add_test(tst_debtwindow
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_debtwindow.cpp
    LIBS tavo_debtwindow
    LABELS gui integration
    TIMEOUT 180)
endif()
tavo_add_test(tst_debtgrid_render
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_debtgrid_render.cpp ${CMAKE_CURRENT_LIST_DIR}/DebtListFixture.cpp
  LIBS tavo_debtwindow
  LABELS gui)
tavo_add_test(tst_window_look
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_window_look.cpp ${CMAKE_CURRENT_LIST_DIR}/DebtListFixture.cpp
  LIBS tavo_debtwindow
  LABELS gui)
