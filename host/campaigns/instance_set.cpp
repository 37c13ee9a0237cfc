/*
 * Turns what a campaign names into a list of instances and then loads each one. Paths, expanded
 * patterns and list file lines are gathered in order and stripped of repeats; loading then either
 * generates a track's challenge or reads a file, and both ways end with a challenge carrying the
 * caller's seed and a hash. A path is not checked for existence until it is read, unless a pattern
 * found it.
 */
#include "host/campaigns/instance_set.h"

#include <glob.h>

#include <set>
#include <stdexcept>

#include "host/campaigns/generate.h"
#include "host/formats/challenge_file.h"
#include "host/formats/challenge_json.h"
#include "host/formats/content_hash.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/text_words.h"
#include "host/run/read_clock.h"

namespace velk::host {

namespace {

bool is_pattern(const std::string &text) { return text.find_first_of("*?[") != std::string::npos; }

std::vector<std::string> glob_matches(const std::string &pattern) {
    glob_t matches{};
    int result = glob(pattern.c_str(), GLOB_ERR, nullptr, &matches);
    std::vector<std::string> paths;
    if (result == 0)
        for (size_t i = 0; i < matches.gl_pathc; ++i) paths.emplace_back(matches.gl_pathv[i]);
    // Freed before either throw, so that a failed expansion leaks nothing; the paths were copied
    // out above. GLOB_ERR makes an unreadable directory an error rather than a shorter list.
    globfree(&matches);
    if (result == GLOB_NOMATCH) throw InputError("the pattern '" + pattern + "' matches no file.");
    if (result != 0) throw InputError("the pattern '" + pattern + "' cannot be expanded.");
    return paths;
}

std::string trimmed(std::string_view line) {
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    size_t last = line.find_last_not_of(" \t\r");
    return std::string(line.substr(first, last - first + 1));
}

}  // namespace

std::vector<std::string> expand_instance_paths(const std::vector<std::string> &patterns,
                                               const std::vector<std::string> &list_files) {
    std::vector<std::string> named;
    for (const std::string &pattern : patterns) {
        if (!is_pattern(pattern)) {
            named.push_back(pattern);
            continue;
        }
        for (std::string &path : glob_matches(pattern)) named.push_back(std::move(path));
    }
    for (const std::string &list : list_files) {
        std::string content = read_input_file(list);
        // Stays false for a list of only blank and comment lines, which is refused just as an
        // empty list is.
        bool any = false;
        for (std::string_view line : lines_of(content)) {
            std::string path = trimmed(line);
            if (path.empty() || path[0] == '#') continue;
            named.push_back(path);
            any = true;
        }
        if (!any) throw InputError("the list file " + input_name(list) + " names no file.");
    }
    // Repeats are judged by exact text and the first is kept: a.cnf, b.cnf, a.cnf gives a.cnf,
    // b.cnf, while ./a.cnf counts as another file.
    std::set<std::string> seen;
    std::vector<std::string> paths;
    for (std::string &path : named)
        if (seen.insert(path).second) paths.push_back(std::move(path));
    return paths;
}

std::string instance_key(const CampaignInstance &instance) {
    return instance.track ? "track " + instance.name : instance.name;
}

LoadedInstance load_campaign_instance(const CampaignInstance &instance, const Seed &seed,
                                      uint64_t input_limit) {
    LoadedInstance loaded;
    if (instance.track) {
        loaded.challenge = generate_challenge(seed, *instance.track);
        // As velk solve --track records it.
        loaded.sha256 = sha256_hex(challenge_json(loaded.challenge));
        return loaded;
    }
    ReadClock clock;
    ChallengeFile file = read_challenge_file(instance.name, std::nullopt, input_limit);
    loaded.read_seconds = clock.wall_seconds();
    loaded.read_cpu_seconds = clock.cpu_seconds();
    loaded.challenge = std::move(file.challenge);
    // Set after the move, which would otherwise overwrite it with the file's own seed.
    loaded.challenge.seed = seed;
    loaded.sha256 = std::move(file.content_sha256);
    return loaded;
}

std::string folder_of(const std::string &path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/x.cnf" cutting at the slash would leave an empty string.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace velk::host
