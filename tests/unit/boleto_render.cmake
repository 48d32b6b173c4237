# Boleto bar-code rules and the rendered PDF (read back with poppler-utils and qpdf).
tavo_add_test(boleto_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto_rules_test.cpp
  LIBS tavo_boleto_render
  LABELS unit)
tavo_add_test(boleto_pdf_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/boleto_pdf_test.cpp
  LIBS tavo_boleto_render Qt6::Gui
  LABELS unit
  TIMEOUT 180)
