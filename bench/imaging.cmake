# Decoding speed of the image readers on synthetic comic strips, against libjpeg-turbo,
# libpng and giflib called directly, in this process and in fresh ones. The libraries'
# own encoders make the strips at start-up, in memory.
pkg_check_modules(QB_BENCH_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(QB_BENCH_LIBPNG REQUIRED IMPORTED_TARGET libpng16)
pkg_check_modules(QB_BENCH_LIBGIF REQUIRED IMPORTED_TARGET libgif)

add_executable(bench_decode image_decode_bench.cpp)
qb_use_layers(bench_decode ${QB_LAYERS_IMAGING})
target_link_libraries(bench_decode PRIVATE
  qb_imaging
  PkgConfig::QB_BENCH_LIBJPEG PkgConfig::QB_BENCH_LIBPNG PkgConfig::QB_BENCH_LIBGIF
  benchmark::benchmark
)
