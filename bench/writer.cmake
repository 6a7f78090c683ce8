# writer benchmarks
add_executable(writer_compress_bench writer_compress_bench.cpp)
target_include_directories(writer_compress_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(writer_compress_bench PRIVATE lvd_engine lvd_warnings benchmark::benchmark)
if(LVD_BUILD_TESTS)
  # A smoke run only: the figures come from a release build run by hand.
  add_test(NAME bench_compress_smoke
           COMMAND writer_compress_bench --benchmark_min_time=0.01
                   --benchmark_filter=BM_Compress|BM_SortSubjects)
endif()

# Whole conversions, writer alone and from a source document on disk.
add_executable(writer_convert_bench writer_convert_bench.cpp)
target_include_directories(writer_convert_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(writer_convert_bench PRIVATE lvd_reader lvd_engine lvd_mklv lvd_warnings benchmark::benchmark)
if(LVD_BUILD_TESTS)
  add_test(NAME bench_convert_smoke
           COMMAND writer_convert_bench --benchmark_min_time=0.01 --benchmark_filter=Smoke)
endif()

# Dumps a database's unpacked stream for bench/compare_txt2pdbdoc.sh.
add_executable(unpacked_stream_dump unpacked_stream_dump.cpp)
target_link_libraries(unpacked_stream_dump PRIVATE lvd_pdb_decoder lvd_warnings)
