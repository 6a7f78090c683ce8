# Subject sort, tag conversion and the PalmDoc block compressor: pure functions
# plus the CImportEngine members that wire them, all in the engine library.
target_sources(lvd_engine PRIVATE
  palmdoc_compressor.cpp
  subject_sort.cpp
  tag_conversion.cpp
  writer_algorithms.cpp)
