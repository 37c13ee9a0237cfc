/*
 * Computes SHA-256 digests with OpenSSL's EVP interface and writes them as hexadecimal text. The
 * constructor starts a digest, add() feeds it and hex() closes it, so no add() may follow hex().
 * The two free functions run this sequence over a string and over a file read in 64 KiB pieces.
 */
#include "host/formats/content_hash.h"
#include "host/formats/input_error.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velk::host {

// Keeps the OpenSSL types out of the header; the deleter frees the context, even when the digest
// fails to start.
struct Sha256Digest::Context {
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX *)> evp{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

Sha256Digest::Sha256Digest() : context_(std::make_unique<Context>()) {
    if (!context_->evp || EVP_DigestInit_ex(context_->evp.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("cannot start a SHA-256 digest.");
}

// Defined here because destroying the unique_ptr needs the complete Context.
Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::add(std::string_view bytes) {
    if (EVP_DigestUpdate(context_->evp.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("cannot compute a SHA-256 digest.");
}

std::string Sha256Digest::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_->evp.get(), digest, &size) != 1)
        throw std::runtime_error("cannot compute a SHA-256 digest.");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // High half first: the byte 0x1f becomes "1f".
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0xf];
    }
    return text;
}

std::string sha256_hex(std::string_view bytes) {
    Sha256Digest digest;
    digest.add(bytes);
    return digest.hex();
}

std::string file_sha256_hex(const std::string &path) {
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw InputError("cannot open " + path + ": " + std::strerror(errno) + ".");
    Sha256Digest digest;
    std::vector<char> buffer(size_t{1} << 16);
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0)
        digest.add(std::string_view(buffer.data(), got));
    // fread returns 0 both at the end and on an error, so only this test keeps a partly read file
    // from getting a digest.
    if (std::ferror(file.get()) != 0)
        throw InputError("cannot read " + path + ": " + std::strerror(errno) + ".");
    return digest.hex();
}

}  // namespace velk::host
