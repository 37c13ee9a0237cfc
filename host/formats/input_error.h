// A fault of what the user gave velk: a file that cannot be read or does
// not parse, an argument out of its range, a request this build cannot
// carry out. Its message is the one sentence velk prints, naming the input
// and what is wrong with it (input bytes escaped). Every other exception
// that reaches the command line is a fault of velk itself.
#pragma once

#include <stdexcept>

namespace velk::host {

class InputError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace velk::host
