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
tavo_add_test(truetype_subset_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/truetype_subset_test.cpp
  LIBS tavo_boleto_render Qt6::Gui
  LABELS unit)
tavo_add_test(bank_layouts_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bank_layouts_test.cpp
  LIBS tavo_boleto_render
  LABELS unit)
tavo_add_test(pix_brcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pix_brcode_test.cpp
  LIBS tavo_boleto_render Qt6::Gui
  LABELS unit)
tavo_add_test(tavo_barcode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tavo_barcode_test.cpp
  LABELS unit)
target_compile_definitions(tavo_barcode_test PRIVATE TAVO_BARCODE_BIN="$<TARGET_FILE:tavo-barcode>")
add_dependencies(tavo_barcode_test tavo-barcode)
