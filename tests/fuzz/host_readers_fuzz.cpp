// Any bytes through the host's text readers; the first byte picks the
// reader. Each must either read a value, which its writer then writes back to
// a text that reads as the same value, or throw std::invalid_argument with a
// message that names the input; any other exception, crash or hang is a
// fault. The readers never see the module: a bad file must be refused before
// anything is solved.
#include <algorithm>
#include <cctype>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "host/lib/challenge_json.h"
#include "host/lib/seed_text.h"
#include "host/lib/track_text.h"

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
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const Reader &reader = kReaders[data[0] % std::size(kReaders)];
    std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        reader.read(text);
    } catch (const std::invalid_argument &error) {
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
