// Any bytes through the host's text readers (challenge JSON, Track text,
// seeds, DIMACS, Solution text, Base64, a challenge file, compressed or
// not, and a solution file in any form verify reads); the first byte picks
// the reader. Each must either read a value (which, where the form has a
// writer, writes back to a text that reads as the same value), or throw
// InputError (also for a file that cannot be read, is not text or is
// damaged) with a message that names the input; any other exception, crash
// or hang is a fault. The readers never see the module: a
// bad file must be refused before anything is solved.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>
#include "fuzz_check.h"

#include <sstream>

#include "host/formats/base64.h"
#include "host/formats/challenge_file.h"
#include "host/formats/challenge_json.h"
#include "host/formats/dimacs_reader.h"
#include "host/formats/dimacs_writer.h"
#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/formats/solution_file.h"
#include "host/formats/solution_text.h"
#include "host/formats/track_text.h"

namespace {

using namespace velk::host;

constexpr char kSource[] = "fuzz-input.json";

void read_challenge_json(std::string_view text) {
    ChallengeValue value = parse_challenge_json(text, kSource);
    std::string written = challenge_json(value);
    FUZZ_CHECK(parse_challenge_json(written, "written") == value,
               "the written challenge reads back differently");
}

void read_track(std::string_view text) {
    Track track = parse_track(text);
    Track again = parse_track(format_track(track));
    FUZZ_CHECK(again.num_variables == track.num_variables &&
                   again.clause_ratio_permille == track.clause_ratio_permille,
               "the written track reads back differently");
}

void read_seed(std::string_view text) {
    Seed seed = parse_seed_hex(text);
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    FUZZ_CHECK(seed_hex(seed) == lower, "the seed writes back differently");
}

// The DIMACS reader fed `text` in pieces whose sizes follow its bytes: the
// challenge, or the message of the fault.
std::string dimacs_in_pieces(std::string_view text) {
    DimacsReader reader("fuzz-input.cnf");
    try {
        for (size_t at = 0, step = 0; at < text.size(); at += step) {
            step = 1 + static_cast<unsigned char>(text[at]) % 17;
            reader.read(text.substr(at, step));
        }
        std::ostringstream written;
        write_dimacs(written, reader.finish());
        return written.str();
    } catch (const InputError &error) {
        return error.what();
    }
}

void read_dimacs(std::string_view text) {
    std::string whole;
    try {
        std::ostringstream written;
        write_dimacs(written, parse_dimacs(text, "fuzz-input.cnf"));
        whole = written.str();
    } catch (const InputError &error) {
        whole = error.what();
    }
    FUZZ_CHECK(dimacs_in_pieces(text) == whole,
               "the text read in pieces reads differently from the whole");
    ChallengeValue value = parse_dimacs(text, "fuzz-input.cnf");
    std::ostringstream written;
    write_dimacs(written, value);
    FUZZ_CHECK(parse_dimacs(written.str(), "written") == value,
               "the written DIMACS reads back differently");
}

void read_solution(std::string_view text) {
    std::vector<uint8_t> variables = parse_solution_text(text, "fuzz-input.solution");
    FUZZ_CHECK(parse_solution_text(format_solution_text(variables), "written") == variables,
               "the written solution reads back differently");
}

// Any form verify reads, for a challenge of kSolutionVariables: what is
// read stays within them.
constexpr uint64_t kSolutionVariables = 1000;

void read_solution_file(std::string_view text) {
    Assignment assignment = parse_solution_file(text, "fuzz-input.sol", kSolutionVariables);
    FUZZ_CHECK(assignment.values.size() <= kSolutionVariables,
               "the assignment reaches beyond the challenge's variables");
}

// Base64 with zero padding bits is canonical: what decodes encodes back
// to the very same text.
void read_base64(std::string_view text) {
    std::string problem;
    std::optional<std::string> bytes = base64_decode(text, problem);
    if (!bytes) {
        FUZZ_CHECK(!problem.empty(), "a Base64 refusal without a problem");
        throw InputError("base64: " + problem);
    }
    FUZZ_CHECK(base64_encode(*bytes) == text, "the decoded bytes encode differently");
}

// The whole file path: raw, gzip or xz bytes, then JSON or DIMACS.
std::string file_path() {
    static const std::string path = [] {
        char name[] = "/tmp/velk-fuzz-challenge-XXXXXX";
        int fd = mkstemp(name);
        FUZZ_CHECK(fd >= 0, "no temporary file");
        close(fd);
        static std::string kept(name);
        std::atexit([] { unlink(kept.c_str()); });
        return kept;
    }();
    return path;
}

void read_challenge_file(std::string_view text) {
    {
        FILE *file = std::fopen(file_path().c_str(), "wb");
        FUZZ_CHECK(file != nullptr, "cannot write %s", file_path().c_str());
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    load_challenge_file(file_path());
}

struct Reader {
    const char *name;
    void (*read)(std::string_view text);
    // What every refusal's message must contain to name the input.
    const char *names_input;
};

const Reader kReaders[] = {
    {"challenge JSON", read_challenge_json, kSource},
    {"track text", read_track, "track text"},
    {"seed", read_seed, "seed"},
    {"DIMACS", read_dimacs, "fuzz-input.cnf"},
    {"Solution text", read_solution, "fuzz-input.solution"},
    {"Base64", read_base64, "base64"},
    {"challenge file", read_challenge_file, "/tmp/velk-fuzz-challenge-"},
    {"solution file", read_solution_file, "fuzz-input.sol"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const Reader &reader = kReaders[data[0] % std::size(kReaders)];
    std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        reader.read(text);
    } catch (const InputError &error) {
        // Every refusal is an input error (velk reports anything else as
        // its own fault), and names the input.
        std::string_view message = error.what();
        FUZZ_CHECK(message.find(reader.names_input) != std::string_view::npos,
                   "the %s refusal \"%s\" does not name the input", reader.name, error.what());
    } catch (const std::exception &error) {
        FUZZ_CHECK(false, "the %s reader threw something else: %s", reader.name, error.what());
    } catch (...) {
        FUZZ_CHECK(false, "the %s reader threw a non-standard exception", reader.name);
    }
    return 0;
}
