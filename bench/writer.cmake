# writer benchmarks
