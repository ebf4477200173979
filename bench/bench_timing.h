#pragma once

#include <algorithm>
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

} // namespace benchTiming
