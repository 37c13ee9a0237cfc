// The address space a velk process needs free when it starts: its
// libraries' start-up allocates, and on mimalloc (mimalloc_settings.cpp) the
// first allocation reserves a whole 32 MiB segment, which an address-space
// limit (ulimit -v) may not leave room for.
#pragma once

#include <cstdint>

namespace velk::host {

// The bytes of address space beyond what is mapped at start that the
// process's allocator and libraries need before main.
uint64_t least_start_address_space();

}  // namespace velk::host
