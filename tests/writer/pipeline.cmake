# tests of pipeline, layout, decoder
