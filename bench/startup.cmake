# quaro's start-up to the painted debt list, everyday taxpayer against the 5,200-installment
# one, measured from outside on an X display (bench/startup.sh gives it a virtual one).
if(TARGET quaro AND TARGET tavo-server)
  add_executable(bench_startup ${CMAKE_CURRENT_LIST_DIR}/bench_startup.cpp)
  target_link_libraries(bench_startup PRIVATE Qt6::Gui)
  target_compile_definitions(bench_startup PRIVATE
    TAVO_QUARO_BIN="$<TARGET_FILE:quaro>" TAVO_SERVER_BIN="$<TARGET_FILE:tavo-server>")
  add_dependencies(bench_startup quaro tavo-server)
endif()
