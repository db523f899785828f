# The viewer's strip display on a real window (needs $DISPLAY): decode plus the
# conversion with per-row event processing beside the decoder alone, one zoomed
# redraw, one fit. The strips are encoded in memory at start-up.
pkg_check_modules(QB_BENCH_VIEWER_LIBGIF REQUIRED IMPORTED_TARGET libgif)

add_executable(bench_viewer viewer_bench.cpp)
qb_use_layers(bench_viewer ${QB_LAYERS_VIEWER})
target_compile_definitions(bench_viewer PRIVATE
  QB_INSECT_PICTURE="${CMAKE_SOURCE_DIR}/viewer/resources/quill-box-insect.png"
)
target_link_libraries(bench_viewer PRIVATE qb_viewer PkgConfig::QB_BENCH_VIEWER_LIBGIF benchmark::benchmark)
