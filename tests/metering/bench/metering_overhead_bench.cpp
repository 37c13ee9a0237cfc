// Times the test module's CPU-bound loops in a metered and an unmetered build
// of the same source, alternating the two run by run, and prints the median
// times and the metered/unmetered throughput ratio.
//
//   velk_metering_overhead_bench [rounds]
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <velk/boundary_names.h>

namespace {

using Kernel = uint64_t (*)(uint64_t, uint64_t);

// Addresses inside one loaded library. They stay valid because load never closes its handle.
struct Build {
    int64_t *fuel_remaining = nullptr;
    Kernel xorshift = nullptr;
    Kernel collatz = nullptr;
    Kernel branchy = nullptr;
};

void *symbol(void *handle, const char *path, const char *name) {
    void *address = dlsym(handle, name);
    if (address == nullptr) {
        std::fprintf(stderr, "%s lacks %s\n", path, name);
        std::exit(1);
    }
    return address;
}

Build load(const char *path) {
    // RTLD_NOW binds every function up front, so no lazy lookup falls inside a timed run.
    // RTLD_LOCAL keeps the two builds, which export the same names, from resolving against each
    // other.
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        std::exit(1);
    }
    Build build;
    // Both builds have to export the fuel global, the unmetered one too, or the program exits
    // here.
    build.fuel_remaining =
        static_cast<int64_t *>(symbol(handle, path, velk::boundary::kFuelRemaining));
    build.xorshift = reinterpret_cast<Kernel>(symbol(handle, path, "bench_xorshift"));
    build.collatz = reinterpret_cast<Kernel>(symbol(handle, path, "bench_collatz"));
    build.branchy = reinterpret_cast<Kernel>(symbol(handle, path, "bench_branchy"));
    return build;
}

struct Timing {
    double seconds;
    uint64_t result;
    int64_t fuel;
};

Timing timeOnce(const Build &build, Kernel kernel, uint64_t size, uint64_t seed) {
    // The budget is refilled to 2^62 before each call, so that a run neither depends on the one
    // before nor comes near exhaustion.
    constexpr int64_t kAmpleBudget = int64_t{1} << 62;
    *build.fuel_remaining = kAmpleBudget;
    auto start = std::chrono::steady_clock::now();
    uint64_t result = kernel(size, seed);
    auto stop = std::chrono::steady_clock::now();
    // Fuel is read after the clock has stopped, as what is missing from the budget.
    return {std::chrono::duration<double>(stop - start).count(), result,
            kAmpleBudget - *build.fuel_remaining};
}

// Takes a copy, since sorting reorders it, and needs at least one value. Of 21 values it returns
// the one at index 10; of 4, the mean of those at indices 1 and 2.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void compare(const char *name, const Build &metered, Kernel meteredKernel, const Build &unmetered,
             Kernel unmeteredKernel, uint64_t size, int rounds) {
    std::vector<double> meteredSeconds, unmeteredSeconds;
    int64_t fuelPerRun = 0;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms up
        Timing m{}, u{};
        // Swapping which build goes first spreads drift, such as a warming processor, over both.
        // In round -1 the remainder is -1, not 0, so the unmetered build starts.
        if (round % 2 == 0) {
            m = timeOnce(metered, meteredKernel, size, 12345);
            u = timeOnce(unmetered, unmeteredKernel, size, 12345);
        } else {
            u = timeOnce(unmetered, unmeteredKernel, size, 12345);
            m = timeOnce(metered, meteredKernel, size, 12345);
        }
        // Equal results show that both builds did the same work, without which the times could not
        // be compared.
        if (m.result != u.result) {
            std::fprintf(stderr, "%s: the two builds disagree\n", name);
            std::exit(1);
        }
        if (round < 0) continue;
        meteredSeconds.push_back(m.seconds);
        unmeteredSeconds.push_back(u.seconds);
        fuelPerRun = m.fuel;
    }
    double meteredMedian = median(meteredSeconds), unmeteredMedian = median(unmeteredSeconds);
    // Throughput is the inverse of time, so the ratio puts the unmetered median on top: 90 ms
    // unmetered against 100 ms metered gives 0.900.
    std::printf(
        "%-10s size %-10llu metered %8.2f ms  unmetered %8.2f ms  "
        "throughput ratio %.3f  fuel/run %lld\n",
        name, static_cast<unsigned long long>(size), meteredMedian * 1e3, unmeteredMedian * 1e3,
        unmeteredMedian / meteredMedian, static_cast<long long>(fuelPerRun));
}

}  // namespace

int main(int argc, char **argv) {
    int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    // atoi returns 0 for text that is not a number, so such an argument means one round; median
    // relies on there being at least one.
    if (rounds < 1) rounds = 1;
    Build metered = load(VELK_METERED_TEST_MODULE);
    Build unmetered = load(VELK_UNMETERED_TEST_MODULE);
    std::printf("medians of %d alternating runs; ratio = metered throughput / unmetered\n", rounds);
    compare("xorshift", metered, metered.xorshift, unmetered, unmetered.xorshift, 50'000'000,
            rounds);
    compare("collatz", metered, metered.collatz, unmetered, unmetered.collatz, 300'000, rounds);
    compare("branchy", metered, metered.branchy, unmetered, unmetered.branchy, 50'000'000, rounds);
    return 0;
}
