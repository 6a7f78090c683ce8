target_sources(lvd_engine PRIVATE import.cpp)
