// The files an external solver's runs are made of, as velk hashed them
// when the campaign began: the program velk starts, the program that runs
// the search when another one is named (--solver-binary, a profile's), and
// every later word of the template that names an existing regular file
// (the script of `sh script.sh {file}` or `python3 solver.py {file}`),
// outside /dev/ and /proc/.
// Before and after each run velk looks at each again, by its fingerprint
// (file_fingerprint.h), and hashes it anew where that changed: a file whose
// bytes are no longer those hashed makes the run `error`, so that no line
// records the SHA-256 of other code than what ran.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/external/solver_command.h"
#include "host/formats/file_fingerprint.h"

namespace velk::host {

class SolverFiles {
public:
    // Hashes `program` (the file velk starts), `search_program` (the same
    // file, or the one that runs the search) and the files the words of
    // `command` after its first name. Throws SolverExecError naming a file
    // that cannot be read, or that changed while velk read it.
    SolverFiles(const SolverCommand &command, const std::string &program,
                const std::string &search_program);

    // The SHA-256 of the program velk starts, and of the one that runs the
    // search (solver_sha256).
    const std::string &program_sha256() const { return files_[0].sha256; }
    const std::string &search_sha256() const { return files_[search_].sha256; }

    // The SHA-256 of the lines `sha256sum` prints for the files the run is
    // made of beyond the search program: the program velk starts when it is
    // another, then each file a later word names (as the word gives its
    // path), in the template's order; none when there is none.
    std::optional<std::string> other_files_sha256() const;

    // Why a run now would not be of the files hashed, in words: the first
    // file whose bytes changed since. None when each is as hashed, or can no
    // longer be examined (the run then fails to start or to read it, and
    // says so).
    std::optional<std::string> change();

private:
    struct File {
        std::string path;
        // What the file is to the command, in a message: "the solver
        // program", "the file".
        std::string role;
        std::string sha256;
        FileFingerprint fingerprint;
    };
    // Hashes the file at `path`, its fingerprint taken before and after.
    static File hashed(const std::string &path, const std::string &role);

    std::vector<File> files_;
    size_t search_ = 0;
};

}  // namespace velk::host
