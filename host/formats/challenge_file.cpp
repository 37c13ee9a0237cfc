#include "host/formats/challenge_file.h"

#include <stdexcept>

#include "host/formats/challenge_json.h"
#include "host/formats/content_hash.h"
#include "host/formats/dimacs_reader.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"

namespace velk::host {

ChallengeForm recognise_challenge_form(std::string_view content) {
    size_t first = content.find_first_not_of(" \t\r\n\v\f");
    return first != std::string_view::npos && content[first] == '{' ? ChallengeForm::Json
                                                                    : ChallengeForm::Dimacs;
}

namespace {

ChallengeValue parse_challenge_content(const std::string &content, const std::string &source,
                                       const std::optional<Seed> &dimacs_seed) {
    if (recognise_challenge_form(content) == ChallengeForm::Json) {
        if (dimacs_seed)
            throw InputError(source +
                             " is a JSON challenge, which carries its own seed: "
                             "--seed applies to DIMACS files only.");
        return parse_challenge_json(content, source);
    }
    ChallengeValue challenge = parse_dimacs(content, source);
    if (dimacs_seed) challenge.seed = *dimacs_seed;
    return challenge;
}

}  // namespace

ChallengeValue load_challenge_file(const std::string &path, const std::optional<Seed> &dimacs_seed,
                                   uint64_t input_limit) {
    return parse_challenge_content(read_input_file(path, input_limit), input_name(path),
                                   dimacs_seed);
}

ChallengeFile read_challenge_file(const std::string &path, const std::optional<Seed> &dimacs_seed,
                                  uint64_t input_limit) {
    std::string content = read_input_file(path, input_limit);
    ChallengeFile file;
    file.challenge = parse_challenge_content(content, input_name(path), dimacs_seed);
    file.content_sha256 = sha256_hex(content);
    return file;
}

}  // namespace velk::host
