// Reading back the result lines of a campaign, as resume, summarize,
// compare and plot do.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velk::host {

struct ResultLine {
    nlohmann::json value;
    // "FILE line N", for messages.
    std::string where;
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

// Parses JSON result lines (blank lines skipped). A last line that was cut
// short is left out and flagged; any other line that is not a JSON object
// throws std::invalid_argument naming `source` and the line.
ResultLines parse_result_lines(std::string_view content, const std::string &source);

// The result lines of the file at `path` ("-" is standard input; compressed
// files are read decompressed), at most `limit` bytes of text.
ResultLines read_result_file(const std::string &path, uint64_t limit);

}  // namespace velk::host
