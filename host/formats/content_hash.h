// The SHA-256 digest of what a run read (an input file, a module), as 64
// lower-case hexadecimal digits: what a result records so that its input
// can be told apart from any other.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace velk::host {

// A SHA-256 digest taken piece by piece.
class Sha256Digest {
public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest &) = delete;
    Sha256Digest &operator=(const Sha256Digest &) = delete;

    void add(std::string_view bytes);
    // The digest of every piece added, as 64 hexadecimal digits; the digest
    // is then finished.
    std::string hex();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

// SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// SHA-256 of the file at `path`, read in pieces. Throws InputError
// naming the path when it cannot be read.
std::string file_sha256_hex(const std::string &path);

}  // namespace velk::host
