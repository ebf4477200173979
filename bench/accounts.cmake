qelbo_bench(bench_accounts SOURCES bench_accounts.cpp)
