#include "host/run/module_copy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/run/module.h"

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace velk::host {

namespace {

// A descriptor of 3 or above in place of `fd` (velk started without its
// standard streams would have a child put one of them there).
int above_standard_streams(int fd) {
    if (fd < 0 || fd >= 3) return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    int error = errno;
    close(fd);
    errno = error;
    return moved;
}

// The memory file's name shows in /proc/PID/maps where the module is
// mapped: the module's own path, so that a look at the processes finds
// it there as it would the file (the kernel keeps 249 bytes of a name).
int make_memory_file(const std::string &path) {
    constexpr size_t kLongestName = 249;
    std::string name = path.size() <= kLongestName ? path : path.substr(path.size() - kLongestName);
    // A kernel that restricts executable memory files is asked for an
    // executable one; an older kernel knows no such flag.
    int fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    return above_standard_streams(fd);
}

bool write_all(int fd, const char *bytes, size_t size) {
    while (size > 0) {
        ssize_t wrote = write(fd, bytes, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

ModuleError refusal(const std::string &path, const std::string &why) {
    return ModuleError("cannot load module " + escaped(path) + ": " + why + ".");
}

ModuleError system_refusal(const std::string &path, const char *what) {
    return refusal(path, std::string(what) + ": " + std::strerror(errno));
}

// The SHA-256 of the whole file at `fd`, read from `offset` 0 on (its
// offset unchanged); with `copy` at or above 0, each piece is written there
// too, until a write fails (the copy is then closed and set to -1).
std::string digest_of(int fd, const std::string &path, int *copy) {
    Sha256Digest digest;
    std::vector<char> buffer(size_t{1} << 16);
    uint64_t read_so_far = 0;
    for (;;) {
        ssize_t got = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(read_so_far));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw system_refusal(path, "cannot read it");
        if (got == 0) break;
        read_so_far += static_cast<uint64_t>(got);
        if (read_so_far > kLargestModuleBytes)
            throw refusal(path, "it is larger than " + std::to_string(kLargestModuleBytes) +
                                    " bytes, the most velk loads");
        digest.add(std::string_view(buffer.data(), static_cast<size_t>(got)));
        if (copy != nullptr && *copy >= 0 &&
            !write_all(*copy, buffer.data(), static_cast<size_t>(got))) {
            close(*copy);
            *copy = -1;
        }
    }
    return digest.hex();
}

}  // namespace

ModuleCopy::ModuleCopy(const std::string &path) : path_(path) {
    int file =
        above_standard_streams(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file < 0) throw system_refusal(path, "cannot open it");
    int copy = -1;
    try {
        struct stat status {};
        if (fstat(file, &status) != 0) throw system_refusal(path, "cannot examine it");
        if (!S_ISREG(status.st_mode)) throw refusal(path, "it is not a regular file");
        std::optional<FileFingerprint> before = fingerprint_of(file);
        copy = make_memory_file(path);
        sha256_ = digest_of(file, path, &copy);
        if (copy >= 0 && fcntl(copy, F_ADD_SEALS,
                               F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
            close(copy);
            copy = -1;
        }
        if (copy < 0) {
            // The file itself, as it was while read.
            if (!before || before != fingerprint_of(file))
                throw refusal(path, "it changed while velk read it");
            file_fingerprint_ = before;
            fd_ = file;
        } else {
            close(file);
            fd_ = copy;
        }
    } catch (...) {
        close(file);
        if (copy >= 0) close(copy);
        throw;
    }
    load_path_ = "/proc/self/fd/" + std::to_string(fd_);
}

ModuleCopy::~ModuleCopy() { close(fd_); }

std::optional<std::string> ModuleCopy::change() const {
    if (!file_fingerprint_) return std::nullopt;
    if (fingerprint_of(fd_) == file_fingerprint_) return std::nullopt;
    std::string sha256;
    try {
        sha256 = digest_of(fd_, path_, nullptr);
    } catch (const ModuleError &error) {
        return std::string(error.what());
    }
    if (sha256 == sha256_) return std::nullopt;
    return "the module " + escaped(path_) +
           " was changed in place since velk read it (its "
           "SHA-256 is now " +
           sha256 + ", not " + sha256_ +
           "): velk runs no other build under the SHA-256 it recorded";
}

}  // namespace velk::host
