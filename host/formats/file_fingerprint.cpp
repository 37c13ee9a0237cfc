/*
 * Takes a file's identity, size and times from a single stat call, by descriptor or by path,
 * through one shared conversion, so that both routes give comparable values.
 */
#include "host/formats/file_fingerprint.h"

#include <sys/stat.h>

#include <tuple>

namespace velk::host {

namespace {

FileFingerprint fingerprint(const struct stat &status) {
    // Widened to 64 bits before multiplying, since the product would overflow a 32-bit time_t: 2 s
    // and 5 ns give 2000000005.
    auto ns = [](const timespec &time) { return int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; };
    return FileFingerprint{status.st_dev, status.st_ino, status.st_size, ns(status.st_mtim),
                           ns(status.st_ctim)};
}

}  // namespace

bool FileFingerprint::operator==(const FileFingerprint &other) const {
    return std::tie(device, inode, size, modified_ns, changed_ns) ==
           std::tie(other.device, other.inode, other.size, other.modified_ns, other.changed_ns);
}

std::optional<FileFingerprint> fingerprint_of(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0) return std::nullopt;
    return fingerprint(status);
}

std::optional<FileFingerprint> fingerprint_of(const std::string &path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return std::nullopt;
    return fingerprint(status);
}

}  // namespace velk::host
