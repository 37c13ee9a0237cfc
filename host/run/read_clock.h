// The time a challenge's reading takes, as a solve counts it: wall time,
// and the CPU time of the thread that reads (user and system), from the
// clock's start to each question.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace velk::host {

class ReadClock {
public:
    ReadClock() : wall_start_(std::chrono::steady_clock::now()), cpu_start_(thread_cpu()) {}

    double wall_seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start_)
            .count();
    }
    double cpu_seconds() const { return thread_cpu() - cpu_start_; }

private:
    static double thread_cpu() {
        rusage usage{};
        if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
        auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    std::chrono::steady_clock::time_point wall_start_;
    double cpu_start_;
};

}  // namespace velk::host
