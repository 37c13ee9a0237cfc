/* The exports every module has beside entry_point and help: the metering's
 * globals, which a hostile module leaves at rest. */
#include <stdint.h>

__attribute__((visibility("default"))) int64_t __fuel_remaining = 1000000;
__attribute__((visibility("default"))) uint64_t __runtime_signature = 0;
__attribute__((visibility("default"))) uint64_t __total_memory_usage = 0;
__attribute__((visibility("default"))) int64_t __curr_memory_usage = 0;
__attribute__((visibility("default"))) int64_t __max_memory_usage = 0;
