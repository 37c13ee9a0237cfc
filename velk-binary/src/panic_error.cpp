/*
 * Builds an error object whose static table gives the receiver both its message and its release
 * function.
 */
#include "panic_error.h"

#include "support/memory.h"

namespace velk_binary {

namespace {

constexpr char kPanicMessage[] = "Panic occurred calling solve_challenge";

struct PanicError {
    VelkError header;
};

void release_panic_error(VelkError *error) {
    // Size and alignment must match those passed to obtain in new_panic_error.
    velk::release(error, sizeof(PanicError), alignof(PanicError));
}

// The length leaves out the terminating zero: 39 bytes give 38.
const char *panic_error_message(const VelkError *, size_t *len) {
    *len = sizeof kPanicMessage - 1;
    return kPanicMessage;
}

constexpr VelkErrorTable kPanicErrorTable = {release_panic_error, panic_error_message};

}  // namespace

VelkErrorHandle new_panic_error() {
    auto *error = static_cast<PanicError *>(velk::obtain(sizeof(PanicError), alignof(PanicError)));
    error->header.table = &kPanicErrorTable;
    return reinterpret_cast<VelkErrorHandle>(error);
}

}  // namespace velk_binary
