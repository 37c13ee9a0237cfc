// A campaign's result file, opened to continue the campaign: the pairs it
// holds are done, the missing ones are appended to it.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "host/campaigns/result_line.h"

namespace velk::host {

class ResumeFile {
public:
    // Opens `path` for appending, creating it when missing. A last line cut
    // short is cut off the file (its pair is then solved again). Throws
    // InputError naming the file when it is compressed, holds a line that
    // is not a result line, or holds results of another module or budget
    // than `identity`'s, or when it cannot be read, cut or opened.
    ResumeFile(const std::string &path, const CampaignIdentity &identity);
    ResumeFile(const ResumeFile &) = delete;
    ResumeFile &operator=(const ResumeFile &) = delete;
    ~ResumeFile();

    // The pairs already in the file (pair_key).
    const std::set<std::string> &done() const { return done_; }
    uint64_t lines_kept() const { return lines_kept_; }
    // The line number of the cut line dropped, or 0.
    uint64_t dropped_line() const { return dropped_line_; }

    // Appends `line` and a line break in one write. Throws OutputError.
    void append(std::string_view line);

private:
    void read_existing(const CampaignIdentity &identity);

    std::string path_;
    int fd_ = -1;
    std::set<std::string> done_;
    uint64_t lines_kept_ = 0;
    uint64_t dropped_line_ = 0;
};

}  // namespace velk::host
