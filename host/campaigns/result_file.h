// Reading back the result lines of a campaign, as resume, summarize,
// compare and plot do.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::host {

struct ResultLine {
    nlohmann::json value;
    // "FILE line N", for messages.
    std::string where;
    uint64_t number = 0;
};

struct ResultLines {
    std::vector<ResultLine> lines;
    // The bytes up to the end of the last whole line: all of them unless the
    // last line was cut.
    uint64_t whole_bytes = 0;
    // The last line ended without a line break and is not a JSON object: a
    // write cut short, left out.
    bool last_line_cut = false;
};

// Parses JSON result lines (blank lines skipped), each checked by
// check_result_line_size before it is parsed, then by check_result_line,
// and refused when it gives a key twice. A last line that
// was cut short is left out and flagged; any other line that is not a valid
// result line throws std::invalid_argument naming `source` and the line.
ResultLines parse_result_lines(std::string_view content, const std::string &source);

// The one line each (instance, seed) pair may have among result lines:
// the same line twice (two files that overlap) is one result, two
// different lines for one pair are two results of which at most one is
// the campaign's.
class PairLines {
public:
    // Records `line` as the result of the pair `key`. Returns false when an
    // equal line was recorded for it already; throws std::invalid_argument
    // naming the pair and both lines when a different one was.
    bool add(const std::string &key, const ResultLine &line);

private:
    struct First {
        std::string where;
        std::string text;
    };
    std::map<std::string, First> first_;
};

// The key PairLines takes for one result of a campaign: the line's pair
// and its configuration (result_configuration), so that the runs of
// several configurations may share a file.
std::string pair_configuration_key(const ResultLine &line);

// `lines` with each pair of each configuration once, in their order: the
// same line again is left out and counted in `repeated`; a different line
// for one is refused as PairLines::add refuses it.
std::vector<ResultLine> one_line_per_pair(std::vector<ResultLine> lines, uint64_t &repeated);

// The limit `name` ("timeout", "cpu_limit") that every line of `sides`
// records, when they all record the same one; absent when a line records
// none (an older velk's, or a campaign without that limit) or two differ.
std::optional<double> recorded_limit(const std::vector<const std::vector<ResultLine> *> &sides,
                                     const char *name);

// The result lines of the file at `path` ("-" is standard input; compressed
// files are read decompressed), at most `limit` bytes of text.
ResultLines read_result_file(const std::string &path, uint64_t limit);

}  // namespace velk::host
