/*
 * Rethrows the stored exception inside a try block, because an exception_ptr shows its type only
 * when caught, and lets the first clause that fits choose the status and the line. The clauses go
 * from velk's own types to the standard ones and then to anything else, so a new type belongs
 * above std::exception.
 */
#include "command_failure.h"

#include <new>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/out_of_memory.h"
#include "host/formats/output_file.h"
#include "host/run/memory_limit.h"
#include "host/run/module.h"
#include "host/supervise/supervision_error.h"

namespace velk::cli {

namespace {

// Trailing dots and spaces go because a full stop is added after the text: "bad index. " becomes
// "bad index".
CommandFailure internal_error(std::string what) {
    while (!what.empty() && (what.back() == '.' || what.back() == ' ')) what.pop_back();
    return {ExitStatus::InternalError,
            "internal error: " + host::escaped(what) +
                ". This is a fault of velk, not of its input or of the module: please report it "
                "to velk's developers with the command line, the input it read, and what 'velk "
                "--version' prints."};
}

}  // namespace

CommandFailure failure_of(std::exception_ptr error) {
    // The messages quote input escaped already; escaping them again keeps
    // any other byte safe to print.
    auto said = [](ExitStatus status, const std::exception &failure) {
        return CommandFailure{status, host::escaped(failure.what())};
    };
    try {
        std::rethrow_exception(error);
    } catch (const host::InputError &failure) {
        return said(ExitStatus::BadInput, failure);
    } catch (const host::OutputInterrupted &failure) {
        return said(ExitStatus::Interrupted, failure);
    } catch (const host::OutputError &failure) {
        return said(ExitStatus::OutputFailed, failure);
    } catch (const host::SupervisionError &failure) {
        // Shares OutputFailed, whose meaning also covers a solve process that could not be
        // started.
        return said(ExitStatus::OutputFailed, failure);
    } catch (const host::ModuleError &failure) {
        return said(ExitStatus::ModuleError, failure);
    } catch (const host::MemoryLimitError &failure) {
        return said(ExitStatus::MemoryLimit, failure);
    } catch (const host::OutOfMemory &failure) {
        return said(ExitStatus::MemoryLimit, failure);
    } catch (const std::bad_alloc &) {
        // Has to stand before std::exception, its base class, or running out of memory would be
        // reported as a fault of velk.
        return {ExitStatus::MemoryLimit, "out of memory."};
    } catch (const std::exception &failure) {
        return internal_error(failure.what());
    } catch (...) {
        return internal_error("an exception that is no std::exception.");
    }
}

}  // namespace velk::cli
