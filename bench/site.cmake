add_executable(bench_scrapers scrapers_bench.cpp)
qb_use_layers(bench_scrapers ${QB_LAYERS_SITE})
target_compile_definitions(bench_scrapers PRIVATE QB_TESTDATA="${QB_TESTDATA}")
target_link_libraries(bench_scrapers PRIVATE qb_site_scraping benchmark::benchmark)
