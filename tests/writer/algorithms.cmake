# Sort, tag conversion and block compressor: pure functions and the engine
# members that wire them.
add_executable(writer_algorithm_tests
  compressor_test.cpp
  subject_sort_test.cpp
  tag_conversion_test.cpp)
target_link_libraries(writer_algorithm_tests PRIVATE lvd_engine lvd_warnings GTest::gtest_main)
target_include_directories(writer_algorithm_tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(writer_algorithm_tests)

# Our blocks expanded by an independent decoder (Debian's txt2pdbdoc); skips
# itself when the tool is missing.
add_executable(writer_compressor_peer_tests compressor_peer_test.cpp)
target_link_libraries(writer_compressor_peer_tests PRIVATE lvd_engine lvd_warnings GTest::gtest_main)
target_include_directories(writer_compressor_peer_tests PRIVATE ${PROJECT_SOURCE_DIR})
gtest_discover_tests(writer_compressor_peer_tests)
