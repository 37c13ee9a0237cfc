// An allocation that input asked for and the machine refused, said with
// the size asked for rather than as a bare std::bad_alloc.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "host/formats/size_text.h"

namespace velk::host {

class OutOfMemory : public std::bad_alloc {
public:
    // "out of memory: WHAT asked for SIZE."
    OutOfMemory(uint64_t bytes, const std::string &what)
        : message_("out of memory: " + what + " asked for " + size_text(bytes) + ".") {}
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Runs `allocate`, which asks for `bytes` for `what`; its std::bad_alloc
// becomes an OutOfMemory that says so.
template <class Allocate>
void allocate_or_explain(uint64_t bytes, const std::string &what, Allocate allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc &) {
        throw OutOfMemory(bytes, what);
    }
}

}  // namespace velk::host
