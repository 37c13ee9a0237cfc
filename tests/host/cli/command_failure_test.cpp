// What a command's exception becomes: each failure of the host library its
// own exit status and line, and anything else an internal error of velk
// that says so, never the user's bad input.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <vector>

#include "command_failure.h"
#include "host/formats/input_error.h"
#include "host/formats/out_of_memory.h"
#include "host/formats/output_file.h"
#include "host/run/memory_limit.h"
#include "host/run/module.h"
#include "host/supervise/supervision_error.h"

namespace velk::cli {
namespace {

template <class Error, class... Arguments>
std::exception_ptr thrown(Arguments... arguments) {
    return std::make_exception_ptr(Error(arguments...));
}

TEST(CommandFailure, EachFailureHasItsStatus) {
    struct Case {
        const char *name;
        std::exception_ptr error;
        ExitStatus status;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"input", thrown<host::InputError>("x.cnf line 2: no header."), ExitStatus::BadInput,
         "x.cnf line 2: no header."},
        {"output", thrown<host::OutputError>("cannot write /dev/full."), ExitStatus::OutputFailed,
         "cannot write /dev/full."},
        {"no process", thrown<host::SupervisionError>("cannot start a solve process."),
         ExitStatus::OutputFailed, "cannot start a solve process."},
        {"module", thrown<host::ModuleError>("cannot load module m.so."), ExitStatus::ModuleError,
         "cannot load module m.so."},
        {"too large", thrown<host::MemoryLimitError>("x.cnf: takes at least 2 GiB."),
         ExitStatus::MemoryLimit, "x.cnf: takes at least 2 GiB."},
        {"bare allocation", thrown<std::bad_alloc>(), ExitStatus::MemoryLimit, "out of memory."},
        {"input text escaped", thrown<host::InputError>("a \x1b[2J b"), ExitStatus::BadInput,
         "a \\x1b[2J b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CommandFailure failure = failure_of(c.error);
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.message, c.message);
    }
}

// A bug of velk (an index out of range, a broken invariant) is no bad
// input: its own status, and a line that says whose fault it is.
TEST(CommandFailure, AnyOtherExceptionIsVelksInternalError) {
    for (std::exception_ptr error :
         {thrown<std::out_of_range>("vector::_M_range_check: __n (which is 5) >= 3"),
          thrown<std::invalid_argument>("the text capacity is below the text's length"),
          thrown<std::runtime_error>("cannot compute a SHA-256 digest."),
          std::make_exception_ptr(42)}) {
        CommandFailure failure = failure_of(error);
        EXPECT_EQ(failure.status, ExitStatus::InternalError);
        EXPECT_EQ(static_cast<int>(failure.status), 70);
        EXPECT_EQ(failure.message.rfind("internal error: ", 0), 0u) << failure.message;
        EXPECT_NE(failure.message.find("a fault of velk, not of its input"), std::string::npos)
            << failure.message;
        EXPECT_NE(failure.message.find("please report it"), std::string::npos);
        EXPECT_NE(failure.message.find("velk --version"), std::string::npos);
        EXPECT_EQ(failure.message.find(".."), std::string::npos) << failure.message;
    }
}

}  // namespace
}  // namespace velk::cli
