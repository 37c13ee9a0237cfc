/*
 * Turns a stream of file text into a challenge. The load functions hand a ChallengeReceiver to
 * stream_input_file, which passes it the text in pieces; the first byte that is not whitespace
 * settles for the rest of the stream whether pieces go to a DimacsReader or into held_.
 * challenge() may be called only after the stream has ended, since that is where the JSON text is
 * parsed or the DIMACS reader finished. read_challenge_file also runs a SHA-256 over the same
 * pieces.
 */
#include "host/formats/challenge_file.h"

#include <stdexcept>
#include <utility>

#include "host/formats/challenge_json.h"
#include "host/formats/content_hash.h"
#include "host/formats/dimacs_reader.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/out_of_memory.h"

namespace velk::host {

namespace {

constexpr std::string_view kWhitespace = " \t\r\n\v\f";

// Takes a challenge file's text as it is read: DIMACS goes straight into
// the reader, piece by piece, so that only the challenge is held and a
// fault stops the reading where it is; the JSON form is held whole for its
// parser. Which form it is, the text's first non-whitespace byte says;
// until then the whitespace is held.
class ChallengeReceiver : public TextReceiver {
public:
    ChallengeReceiver(std::string source, const std::optional<Seed> &dimacs_seed, bool digest)
        : source_(std::move(source)), dimacs_seed_(dimacs_seed) {
        if (digest) digest_.emplace();
    }

    void expect(uint64_t bytes) override { expected_ = bytes; }

    void take(std::string_view piece) override {
        // Added before the form is looked at, so that leading whitespace and the piece that
        // settles the form are both in the digest.
        if (digest_) digest_->add(piece);
        if (dimacs_) {
            dimacs_->read(piece);
            return;
        }
        if (json_) {
            hold(piece);
            return;
        }
        size_t first = piece.find_first_not_of(kWhitespace);
        if (first == std::string_view::npos) {
            hold(piece);
            return;
        }
        if (piece[first] == '{') {
            if (dimacs_seed_)
                throw InputError(source_ +
                                 " is a JSON challenge, which carries its own seed: "
                                 "--seed applies to DIMACS files only.");
            json_ = true;
            // expected_ stays 0 until expect() is called; the reserve is then skipped and held_
            // grows piece by piece.
            if (expected_ > held_.size())
                allocate_or_explain(expected_, "the text of " + source_,
                                    [&] { held_.reserve(expected_); });
            hold(piece);
            return;
        }
        dimacs_.emplace(source_);
        dimacs_->expect(expected_);
        // The whitespace held so far goes in ahead of this piece, so that the reader gets the text
        // from its first byte; swapping with an empty string then frees the buffer, which clear()
        // would keep.
        dimacs_->read(held_);
        std::string().swap(held_);
        dimacs_->read(piece);
    }

    ChallengeValue challenge() {
        if (json_) return parse_challenge_json(held_, source_);
        if (!dimacs_) {
            // Whitespace only: the DIMACS reader says the file is empty.
            dimacs_.emplace(source_);
            dimacs_->read(held_);
        }
        ChallengeValue challenge = dimacs_->finish();
        if (dimacs_seed_) challenge.seed = *dimacs_seed_;
        return challenge;
    }

    // Needs a receiver constructed with digest true; otherwise digest_ is empty and must not be
    // dereferenced.
    std::string digest_hex() { return digest_->hex(); }

private:
    void hold(std::string_view piece) {
        allocate_or_explain(held_.size() + piece.size(), "the text of " + source_,
                            [&] { held_.append(piece); });
    }

    const std::string source_;
    // A reference, not a copy: the caller's optional must live as long as the receiver.
    const std::optional<Seed> &dimacs_seed_;
    std::optional<Sha256Digest> digest_;
    uint64_t expected_ = 0;
    bool json_ = false;
    std::optional<DimacsReader> dimacs_;
    std::string held_;
};

}  // namespace

ChallengeForm recognise_challenge_form(std::string_view content) {
    size_t first = content.find_first_not_of(kWhitespace);
    return first != std::string_view::npos && content[first] == '{' ? ChallengeForm::Json
                                                                    : ChallengeForm::Dimacs;
}

ChallengeValue load_challenge_file(const std::string &path, const std::optional<Seed> &dimacs_seed,
                                   uint64_t input_limit) {
    ChallengeReceiver receiver(input_name(path), dimacs_seed, false);
    stream_input_file(path, input_limit, receiver);
    return receiver.challenge();
}

ChallengeFile read_challenge_file(const std::string &path, const std::optional<Seed> &dimacs_seed,
                                  uint64_t input_limit) {
    ChallengeReceiver receiver(input_name(path), dimacs_seed, true);
    stream_input_file(path, input_limit, receiver);
    ChallengeFile file;
    file.challenge = receiver.challenge();
    file.content_sha256 = receiver.digest_hex();
    return file;
}

}  // namespace velk::host
