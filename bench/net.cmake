# The HTTP service: a "show"'s three requests against the loopback HTTPS test server.
# The server comes from the tests' support folder; a build without the tests makes
# its own copy of that library for the benchmark.
if(NOT TARGET qb_test_support)
  pkg_check_modules(QB_BENCH_NET_OPENSSL REQUIRED IMPORTED_TARGET openssl)
  find_package(Threads REQUIRED)
  add_library(qb_bench_https_server STATIC
    ${CMAKE_SOURCE_DIR}/tests/support/test_ca.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/test_https_server.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/temp_dir.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/test_files.cpp
  )
  qb_use_layers(qb_bench_https_server tests/support)
  target_link_libraries(qb_bench_https_server PUBLIC PkgConfig::QB_BENCH_NET_OPENSSL Threads::Threads)
  set(QB_BENCH_NET_SERVER qb_bench_https_server)
else()
  set(QB_BENCH_NET_SERVER qb_test_support)
endif()

add_executable(bench_http http_bench.cpp)
qb_use_layers(bench_http ${QB_LAYERS_NET} tests/support)
target_compile_definitions(bench_http PRIVATE QB_TESTDATA="${QB_TESTDATA}")
target_link_libraries(bench_http PRIVATE qb_net ${QB_BENCH_NET_SERVER} benchmark::benchmark)
