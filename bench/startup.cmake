# For bench/startup_vs_gpicview: start-up as a user sees it (exec to the first mapped
# window) and memory after it or after one strip, the toolkit's own floor, and the
# fake comic site that serves the strip on 127.0.0.1.
pkg_check_modules(QB_BENCH_X11 REQUIRED IMPORTED_TARGET x11)
find_package(Threads REQUIRED)
add_executable(startup_probe startup_probe.cpp)
target_link_libraries(startup_probe PRIVATE PkgConfig::QB_BENCH_X11 Threads::Threads)

# The toolkit alone: a GTK program that maps the same window, empty or with the same
# kind of controls.
add_executable(startup_floor startup_floor.cpp)
target_link_libraries(startup_floor PRIVATE PkgConfig::GTK2)

# The end-to-end test's fake site, built here too so that a build without the tests
# has it. QB_BENCH_NET_SERVER is the loopback HTTPS server library (bench/net.cmake).
add_executable(startup_fake_site ${CMAKE_SOURCE_DIR}/tests/e2e/fake_site.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/fake_site_map.cpp)
qb_use_layers(startup_fake_site tests/support tests/e2e)
target_link_libraries(startup_fake_site PRIVATE ${QB_BENCH_NET_SERVER})
# GCC 12 at -O3 warns falsely about std::string appends here (its bug 105329).
target_compile_options(startup_fake_site PRIVATE -Wno-restrict)
