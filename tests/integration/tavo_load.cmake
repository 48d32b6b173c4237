add_test(NAME tavo_load_smoke
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tavo_load_smoke.sh $<TARGET_FILE:tavo-server> $<TARGET_FILE:tavo-load>)
set_tests_properties(tavo_load_smoke PROPERTIES LABELS integration TIMEOUT 120
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

add_test(NAME store_backup
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/store_backup.sh $<TARGET_FILE:tavo-server> $<TARGET_FILE:tavo-load>)
set_tests_properties(store_backup PROPERTIES LABELS integration TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
