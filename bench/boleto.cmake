# One boleto request of 50 installments against a local tavo-server, with and without
# 20 ms of added round-trip time. Uses the tests' session helper, so it needs the tests.
if(TARGET tavo_boleto_session AND TARGET tavo-server)
  add_executable(bench_boleto ${CMAKE_CURRENT_LIST_DIR}/bench_boleto.cpp)
  target_link_libraries(bench_boleto PRIVATE tavo_boleto_session benchmark::benchmark)
  target_compile_definitions(bench_boleto PRIVATE
    TAVO_SERVER_BIN_DEFAULT="$<TARGET_FILE:tavo-server>")
  add_dependencies(bench_boleto tavo-server)
endif()
