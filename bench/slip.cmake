# The slip's codes (bank layouts, Pix) and the rendered bank slip with and without Pix.
add_executable(bench_slip ${CMAKE_CURRENT_LIST_DIR}/bench_slip.cpp)
target_link_libraries(bench_slip PRIVATE tavo_boleto_render benchmark::benchmark)
