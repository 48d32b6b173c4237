# The boleto end to end: the real quaro and tavo-server on a virtual X display, driven with
# the mouse as a clerk would (Xvfb, xdotool; skipped when they are missing).
if(TARGET quaro AND TARGET tavo-server)
  add_test(NAME e2e_boleto
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/boleto_e2e.sh $<TARGET_FILE:quaro> $<TARGET_FILE:tavo-server>)
  set_tests_properties(e2e_boleto PROPERTIES
    LABELS e2e
    SKIP_RETURN_CODE 77
    TIMEOUT 180
    ENVIRONMENT "LC_ALL=C.UTF-8")
endif()
if(TARGET quaro AND TARGET tavo-server AND TAVO_SANITIZE)
  # quaro runs on the X11 platform here, whose D-Bus library keeps a buffer at exit.
  set_property(TEST e2e_boleto APPEND PROPERTY ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp")
endif()
