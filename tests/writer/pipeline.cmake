# File layout and decoder: need neither a reader nor the compressor.
add_executable(writer_layout_tests layout_test.cpp decoder_test.cpp)
target_link_libraries(writer_layout_tests PRIVATE lvd_engine lvd_pdb_decoder lvd_warnings GTest::gtest_main)
gtest_discover_tests(writer_layout_tests)

# Import over a reader that serves entries from memory.
add_executable(writer_pipeline_tests pipeline_test.cpp)
target_link_libraries(writer_pipeline_tests PRIVATE lvd_engine lvd_pdb_decoder lvd_warnings GTest::gtest_main)
gtest_discover_tests(writer_pipeline_tests PROPERTIES TIMEOUT 300)

# Source documents built by the mklv library, read by the reader, converted
# and decoded.
add_executable(writer_source_round_trip_tests source_round_trip_test.cpp)
target_link_libraries(writer_source_round_trip_tests
  PRIVATE lvd_reader lvd_engine lvd_mklv lvd_pdb_decoder lvd_warnings GTest::gtest_main)
gtest_discover_tests(writer_source_round_trip_tests)

# An independent parser, Debian's Palm::PDB, reads the databases Import writes.
add_executable(writer_peer_tests palm_pdb_peer_test.cpp)
target_link_libraries(writer_peer_tests PRIVATE lvd_engine lvd_warnings GTest::gtest_main)
target_compile_definitions(writer_peer_tests
  PRIVATE LVD_PALM_PDB_PEER_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/palm_pdb_peer.pl")
gtest_discover_tests(writer_peer_tests)
