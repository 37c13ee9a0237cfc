/*
 * Loads a solver module with dlopen and resolves the boundary's exports once, so that later calls
 * work through stored pointers. The constructor either binds every required symbol or throws
 * ModuleError, which leaves no half-loaded object. When loading fails, the ELF header is read
 * directly, because it can name a wrong machine more plainly than the loader does;
 * check_module_header makes the same test without loading. Fuel is stored into, and figures are
 * read from, the module's own globals, so set_fuel must come before the call it is to bound.
 */
#include "host/run/module.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <velk/boundary_names.h>

#include "host/formats/escaped_text.h"

namespace velk::host {

namespace {

void *require_symbol(void *handle, const std::string &path, const char *name) {
    dlerror();
    void *symbol = dlsym(handle, name);
    // A symbol that exists with a null address is refused too, since callers dereference or call
    // the result unchecked.
    if (symbol == nullptr)
        throw ModuleError("module " + escaped(path) + " does not export the symbol '" + name +
                          "'.");
    return symbol;
}

// The machines a module is likely built for, by their ELF e_machine.
const char *machine_name(uint16_t machine) {
    switch (machine) {
        case EM_X86_64:
            return "x86_64";
        case EM_AARCH64:
            return "aarch64";
        case EM_386:
            return "i386";
        case EM_ARM:
            return "32-bit Arm";
        case EM_RISCV:
            return "riscv";
        case EM_PPC64:
            return "ppc64";
        case EM_S390:
            return "s390x";
        default:
            // Null makes header_problem print the machine's number instead of a name.
            return nullptr;
    }
}

#if defined(__x86_64__)
constexpr uint16_t kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr uint16_t kThisMachine = EM_AARCH64;
#else
// On other hosts EM_NONE turns the machine comparison off, so only the ELF magic and the header's
// length are checked.
constexpr uint16_t kThisMachine = EM_NONE;
#endif

// Why `path` cannot be loaded when its ELF header says so (another machine,
// not ELF at all); empty when the header looks right for this machine.
std::string header_problem(const std::string &path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // An unopenable file yields no problem here, which leaves the constructor to report the
    // loader's own reason.
    if (fd < 0) return {};
    unsigned char header[EI_NIDENT + 4] = {};
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    if (got < static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0)
        return "it is not an ELF shared object";
    // e_type (2 bytes), then e_machine, in the file's byte order.
    bool big_endian = header[EI_DATA] == ELFDATA2MSB;
    // Both bytes are combined by the file's order, not the host's: little-endian 3E 00 gives 0 <<
    // 8 | 0x3E = 62 (EM_X86_64), and big-endian 00 16 gives 0 << 8 | 0x16 = 22 (EM_S390).
    unsigned char low = header[EI_NIDENT + 2], high = header[EI_NIDENT + 3];
    auto machine = static_cast<uint16_t>(big_endian ? low << 8 | high : high << 8 | low);
    if (machine == kThisMachine || kThisMachine == EM_NONE) return {};
    const char *theirs = machine_name(machine);
    return std::string("it is a module for ") +
           (theirs != nullptr ? theirs : "machine type " + std::to_string(machine)) +
           ", and this machine is " + machine_name(kThisMachine);
}

template <class T>
T read_global(T *global) {
    // Relaxed order keeps each value whole but orders nothing between globals.
    return __atomic_load_n(global, __ATOMIC_RELAXED);
}

}  // namespace

void check_module_header(const std::string &path) {
    std::string problem = header_problem(path);
    if (!problem.empty())
        throw ModuleError("cannot load module " + escaped(path) + ": " + escaped(problem) + ".");
}

Module::Module(const std::string &path, const std::string &file) : path_(path) {
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char *reason = dlerror();
        // The header's finding takes precedence; the loader's text serves only when the header
        // looks right or cannot be read.
        std::string problem = header_problem(file);
        if (problem.empty()) problem = reason != nullptr ? reason : "unknown reason";
        // The loader names the file it read: the user's name for it.
        if (file != path && problem.rfind(file, 0) == 0)
            problem = path + problem.substr(file.size());
        throw ModuleError("cannot load module " + escaped(path) + ": " + escaped(problem) + ".");
    }
    try {
        // dlsym carries no type information, so these casts rely on the module declaring its
        // exports as boundary.h does.
        entry_point_ = reinterpret_cast<VelkEntryPointFn>(
            require_symbol(handle_, path, boundary::kEntryPoint));
        help_ = reinterpret_cast<VelkHelpFn>(require_symbol(handle_, path, boundary::kHelp));
        fuel_remaining_ =
            static_cast<int64_t *>(require_symbol(handle_, path, boundary::kFuelRemaining));
        runtime_signature_ =
            static_cast<uint64_t *>(require_symbol(handle_, path, boundary::kRuntimeSignature));
        total_memory_usage_ =
            static_cast<uint64_t *>(require_symbol(handle_, path, boundary::kTotalMemoryUsage));
        curr_memory_usage_ =
            static_cast<int64_t *>(require_symbol(handle_, path, boundary::kCurrMemoryUsage));
        max_memory_usage_ =
            static_cast<int64_t *>(require_symbol(handle_, path, boundary::kMaxMemoryUsage));
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle is released here.
        dlclose(handle_);
        throw;
    }
}

Module::~Module() { dlclose(handle_); }

void Module::set_fuel(int64_t budget) {
    __atomic_store_n(fuel_remaining_, budget, __ATOMIC_RELAXED);
}

MeteringFigures Module::figures() const {
    // Five separate loads: the figures agree with each other only while no module code is running.
    return MeteringFigures{read_global(fuel_remaining_), read_global(runtime_signature_),
                           read_global(total_memory_usage_), read_global(curr_memory_usage_),
                           read_global(max_memory_usage_)};
}

void *Module::symbol(const char *name) const { return dlsym(handle_, name); }

}  // namespace velk::host
