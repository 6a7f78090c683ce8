# tests of sort, tag conversion, compressor
