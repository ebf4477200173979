qelbo_bench(bench_storage SOURCES bench_storage.cpp)
