# reader benchmarks
add_executable(reader_bench reader_bench.cpp)
target_link_libraries(reader_bench PRIVATE lvd_reader lvd_mklv lvd_warnings benchmark::benchmark)
if(LVD_BUILD_TESTS)
  # A smoke run only: the figures come from a release build run by hand.
  add_test(NAME bench_reader_smoke COMMAND reader_bench --benchmark_min_time=0.01 --benchmark_filter=Smoke)
endif()
