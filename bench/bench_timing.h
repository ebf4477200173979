#pragma once

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

// The clocks and the summary the benchmarks share. The machines they run on are shared, so processor
// time is printed beside wall time: it is what the work itself costs.
namespace benchTiming {

// Processor time of the calling thread, in ms.
inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Processor time of the whole process (all its threads), in ms.
inline double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One figure held to its target, on a line of its own that scripts/bench counts:
//   [met]    first rows painted: 112.40 ms (cpu 98.10); target <= 150 ms
// A figure is held to at most its limit; cpu < 0 leaves the processor time out (a ratio has none).
inline bool target(const char *what, double figure, double limit, const char *unit = "ms", double cpu = -1)
{
    const bool met = figure <= limit;
    std::printf("%-9s %s: %.2f %s", met ? "[met]" : "[missed]", what, figure, unit);
    if (cpu >= 0)
        std::printf(" (cpu %.2f)", cpu);
    std::printf("; target <= %g %s\n", limit, unit);
    std::fflush(stdout);
    return met;
}

} // namespace benchTiming
