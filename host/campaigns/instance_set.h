// The instances of a campaign: challenge files named directly, by glob
// patterns or in list files, or the generated challenges of a track.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/formats/challenge_value.h"
#include "host/formats/track_text.h"

namespace velk::host {

struct CampaignInstance {
    // The file's path as named, or the track's text.
    std::string name;
    // Set for the generated challenges of a track (one per seed).
    std::optional<Track> track;
    // The instance set the results are summarised under: the file's folder
    // (as named) or "track <text>", unless the campaign names its own.
    std::string set;
};

// How result lines name the instance: the path, or "track " and the track.
std::string instance_key(const CampaignInstance &instance);

// The files that `patterns` and `list_files` name, each once, in the order
// named: a pattern holding *, ? or [ is expanded (sorted), and must match a
// file; any other pattern is a path. A list file holds one path a line;
// blank lines and lines beginning with '#' are skipped. Throws
// std::invalid_argument naming the pattern or the list file.
std::vector<std::string> expand_instance_paths(const std::vector<std::string> &patterns,
                                               const std::vector<std::string> &list_files);

// One instance's challenge for one seed, and the SHA-256 (hexadecimal) of
// its text: the file's content once decompressed, or the JSON form of a
// generated challenge (as velk generate writes it), as velk solve records
// them.
struct LoadedInstance {
    ChallengeValue challenge;
    std::string sha256;
    // A file's reading (none for a track's generation): wall time and this
    // thread's CPU time, which a module's solve of it adds to its own, as
    // a solver that reads the file itself counts it.
    std::optional<double> read_seconds;
    std::optional<double> read_cpu_seconds;
};

// Reads or generates `instance`'s challenge; `seed` replaces a file's own
// seed (its "c seed" line or its JSON seed). Throws InputError naming the
// file or the track.
LoadedInstance load_campaign_instance(const CampaignInstance &instance, const Seed &seed,
                                      uint64_t input_limit);

// The folder of `path` as named: "." for a bare file name.
std::string folder_of(const std::string &path);

}  // namespace velk::host
