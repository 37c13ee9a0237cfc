// The system refused what starting or watching a child process takes: a
// pipe, a process, a wait (too many open files or processes).
#pragma once

#include <stdexcept>

namespace velk::host {

class SupervisionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velk::host
