// A module's bytes as velk read and hashed them before its solves, in a
// sealed memory file that nothing can change: every solve child loads this
// copy (through the descriptor it inherits), so the SHA-256 that a run
// records is that of the code that ran, whatever becomes of the file
// meanwhile (a rebuild renaming a new file over it, a copy written over it
// in place, a module's own solve rewriting it).
//
// Where the system refuses such a copy (a file-size limit below the
// module's size, a kernel that keeps memory files from running code), the
// copy is the file's own descriptor, opened as it was hashed: a file
// renamed over it changes nothing, and a child checks before loading that
// the file was not changed in place (change()). A change in place during
// a solve is then not seen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/formats/file_fingerprint.h"

namespace velk::host {

// The largest module velk copies.
inline constexpr uint64_t kLargestModuleBytes = uint64_t{1} << 30;

class ModuleCopy {
public:
    // Reads the file at `path` once and seals its bytes. Throws ModuleError
    // naming the path when it cannot be read, is no regular file, is larger
    // than kLargestModuleBytes, or the system refuses the copy.
    explicit ModuleCopy(const std::string &path);
    ModuleCopy(const ModuleCopy &) = delete;
    ModuleCopy &operator=(const ModuleCopy &) = delete;
    ~ModuleCopy();

    // The file as the user named it.
    const std::string &path() const { return path_; }
    // The SHA-256 of the bytes copied, 64 hexadecimal digits.
    const std::string &sha256() const { return sha256_; }
    // The copy's descriptor (3 or above, closed on exec), which a solve
    // child keeps open, and the name that this process, or one forked
    // from it, loads the copy by.
    int descriptor() const { return fd_; }
    const std::string &load_path() const { return load_path_; }

    // Why the bytes at the descriptor are no longer those hashed, in words;
    // none for a sealed copy, or a file whose bytes are unchanged.
    std::optional<std::string> change() const;

private:
    std::string path_;
    std::string sha256_;
    int fd_ = -1;
    std::string load_path_;
    // Set when fd_ is the file itself.
    std::optional<FileFingerprint> file_fingerprint_;
};

}  // namespace velk::host
