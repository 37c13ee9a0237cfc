/*
 * Records the files a solver's runs are made of and tells later whether one changed. The
 * constructor passes the started program, a separate search program if any, and the files named by
 * later words through `hashed`, and keeps them in that order in `files_`, on which the index
 * `search_` and the listing of the other files depend. `change` compares fingerprints first and
 * reads a file again where they differ. `hashed` throws on a file it cannot read, whereas `change`
 * passes over it.
 */
#include "host/external/solver_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"

namespace velk::host {

namespace {

// Whether `word` holds a placeholder, filled in per run: no file of its own.
bool holds_placeholder(const std::string &word) {
    for (const char *placeholder : {"{file}", "{seed}", "{flips}", "{stdin}"})
        if (word.find(placeholder) != std::string::npos) return true;
    return false;
}

// Whether `word` names a regular file that a run may be made of. The
// kernel's own files are none: /dev/stdout, where a solver writes its
// result, is velk's output, a regular file when that is redirected to one.
bool names_regular_file(const std::string &word) {
    for (const char *kernel : {"/dev/", "/proc/"})
        if (word.rfind(kernel, 0) == 0) return false;
    struct stat status {};
    return !word.empty() && stat(word.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The SHA-256 of the file open at `fd`, read from its start.
std::optional<std::string> digest_of(int fd) {
    Sha256Digest digest;
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        // Reading at an explicit offset does not depend on the descriptor's position. An
        // interruption by a signal is retried; another failure returns none and leaves its reason
        // in errno for the caller.
        ssize_t got = pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return digest.hex();
        digest.add(std::string_view(buffer, static_cast<size_t>(got)));
        offset += got;
    }
}

}  // namespace

SolverFiles::File SolverFiles::hashed(const std::string &path, const std::string &role) {
    auto refuse = [&](const std::string &why) {
        return SolverExecError("cannot read " + role + " " + escaped(path) + ": " + why + ".");
    };
    // O_NONBLOCK keeps the open from waiting on a FIFO with no writer, and O_CLOEXEC keeps the
    // descriptor out of the programs velk starts.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) throw refuse(std::strerror(errno));
    std::optional<FileFingerprint> before = fingerprint_of(fd);
    std::optional<std::string> sha256 = digest_of(fd);
    // Saved now, because the calls below may overwrite errno.
    int error = errno;
    std::optional<FileFingerprint> after = fingerprint_of(fd);
    close(fd);
    if (!sha256) throw refuse(std::strerror(error));
    // Equal fingerprints on both sides of the read tie the digest to one state of the file.
    if (!before || before != after) throw refuse("it changed while velk read it");
    return File{path, role, *sha256, *before};
}

SolverFiles::SolverFiles(const SolverCommand &command, const std::string &program,
                         const std::string &search_program) {
    files_.push_back(hashed(program, "the solver program"));
    // The paths are compared as text. When they are equal, `search_` stays 0 and one entry serves
    // as both programs.
    if (search_program != program) {
        files_.push_back(hashed(search_program, "the solver program"));
        search_ = 1;
    }
    for (size_t index = 1; index < command.words.size(); ++index) {
        const std::string &word = command.words[index];
        if (!holds_placeholder(word) && names_regular_file(word))
            files_.push_back(hashed(word, "the file"));
    }
}

std::optional<std::string> SolverFiles::other_files_sha256() const {
    std::string listing;
    // For `sh run.sh {file}` with no other search program named, sh is left out and the listing is
    // the one line of run.sh.
    for (size_t index = 0; index < files_.size(); ++index)
        if (index != search_) listing += files_[index].sha256 + "  " + files_[index].path + "\n";
    if (listing.empty()) return std::nullopt;
    return sha256_hex(listing);
}

std::optional<std::string> SolverFiles::change() {
    for (File &file : files_) {
        std::optional<FileFingerprint> now = fingerprint_of(file.path);
        if (!now || *now == file.fingerprint) continue;
        int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) continue;
        std::optional<FileFingerprint> before = fingerprint_of(fd);
        std::optional<std::string> sha256 = digest_of(fd);
        std::optional<FileFingerprint> after = fingerprint_of(fd);
        close(fd);
        if (!sha256) continue;
        // Storing the new fingerprint lets later calls skip the hashing.
        if (*sha256 == file.sha256 && before && before == after) {
            // The same bytes (touched, or copied over unchanged).
            file.fingerprint = *before;
            continue;
        }
        // The entry keeps its old hash and fingerprint, so later calls go on reporting the file
        // while it differs.
        return file.role + " " + escaped(file.path) +
               " changed since the campaign began (its SHA-256 is now " + *sha256 + ", not " +
               file.sha256 + ")";
    }
    return std::nullopt;
}

}  // namespace velk::host
