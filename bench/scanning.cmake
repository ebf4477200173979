qelbo_bench(bench_scanning SOURCES bench_scanning.cpp)
target_compile_definitions(bench_scanning PRIVATE
  QELBO_SCAN_DATA="${PROJECT_SOURCE_DIR}/tests/data/scanning")
