// What changes when a file's bytes change, short of reading them: its
// device and inode (a file renamed over it), size, and modification and
// status-change times to the nanosecond (a write in place; the status
// change time cannot be set back by the writer). Equal fingerprints stand
// for equal bytes, as far as the file system's clock can tell them apart;
// a changed one calls for the file to be hashed again.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace velk::host {

struct FileFingerprint {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;

    bool operator==(const FileFingerprint &other) const;
    bool operator!=(const FileFingerprint &other) const { return !(*this == other); }
};

// The fingerprint of the open file `fd`, or of the file at `path` (links
// followed); none when the system cannot examine it.
std::optional<FileFingerprint> fingerprint_of(int fd);
std::optional<FileFingerprint> fingerprint_of(const std::string &path);

}  // namespace velk::host
