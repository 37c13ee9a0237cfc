// How a command that failed ends: the exception it threw, told by its type,
// becomes an exit status and the one line velk prints. The host library
// throws a type of its own for each way a run fails (InputError,
// OutputError, SupervisionError, ModuleError, MemoryLimitError, an
// allocation refused); any other exception is a fault of velk itself, and
// velk says so rather than blame the user's input.
#pragma once

#include <exception>
#include <string>

#include "exit_status.h"

namespace velk::cli {

struct CommandFailure {
    ExitStatus status = ExitStatus::InternalError;
    // The line after "velk: ", input text in it escaped.
    std::string message;
};

// The failure that `error`, thrown by a command, stands for.
CommandFailure failure_of(std::exception_ptr error);

}  // namespace velk::cli
