# sort, tag conversion, compressor
