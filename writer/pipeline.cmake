# Import, the conversion pipeline and the database file layout are members of
# CImportEngine and so live in the engine library.
target_sources(lvd_engine PRIVATE import.cpp pdb_layout.cpp)

# Reads back what the writer produced; standard library only, so the command
# line tool and the tests can check a database without an engine.
add_library(lvd_pdb_decoder STATIC pdb_decoder.cpp)
target_include_directories(lvd_pdb_decoder PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(lvd_pdb_decoder PRIVATE lvd_warnings)
