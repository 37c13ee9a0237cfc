// Loading a challenge from a file in any of its forms, told apart by content.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/formats/challenge_value.h"
#include "host/formats/input_file.h"

namespace velk::host {

enum class ChallengeForm { Json, Dimacs };

// JSON when the first non-whitespace character is '{', else DIMACS CNF.
ChallengeForm recognise_challenge_form(std::string_view content);

// Reads the challenge at `path` ("-" is standard input): plain or
// compressed (as read_input_file reads it, up to `input_limit` bytes of
// text), JSON or DIMACS CNF (recognised as above). DIMACS is read as a
// stream into the challenge, so that the text is never held whole and a
// fault is reported as soon as it has been read. `dimacs_seed`, when given, replaces the
// seed of a DIMACS file; a JSON challenge carries its own seed, so giving one for it is an error.
// Throws InputError with one sentence
// naming the path and the problem.
ChallengeValue load_challenge_file(const std::string &path,
                                   const std::optional<Seed> &dimacs_seed = std::nullopt,
                                   uint64_t input_limit = kDefaultInputLimit);

// A challenge read from a file, with what a result records of the file.
struct ChallengeFile {
    ChallengeValue challenge;
    // SHA-256 of the challenge text as read, after any decompression: the
    // same formula gives the same digest however it was compressed.
    std::string content_sha256;
};

// As load_challenge_file, keeping the content's digest.
ChallengeFile read_challenge_file(const std::string &path,
                                  const std::optional<Seed> &dimacs_seed = std::nullopt,
                                  uint64_t input_limit = kDefaultInputLimit);

}  // namespace velk::host
