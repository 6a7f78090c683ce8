# reader benchmarks
