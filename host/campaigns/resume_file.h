// A campaign's result file, opened to continue the campaign: the pairs it
// holds are done, the missing ones are appended to it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_file.h"
#include "host/campaigns/result_line.h"

namespace velk::host {

class ResumeFile {
public:
    // Opens `path` for appending, creating it when missing, and holds an
    // advisory record lock (fcntl) on it for the object's life, so that two campaigns
    // never append to one file. A last line cut short is cut off the file
    // (its pair is then solved again). Every line must be of the campaign
    // `identity` describes (each of campaign_fields equal) and pass
    // `check_line` (which throws std::invalid_argument naming the line),
    // and no two lines may be about one pair. Throws std::invalid_argument
    // naming the file, the line and the field when one is not so, or the
    // file is compressed or holds a line that is not a result line;
    // OutputError (output_file.h) when it cannot be opened, cut or locked.
    ResumeFile(const std::string &path, const CampaignIdentity &identity,
               const std::function<void(const ResultLine &)> &check_line = {});
    ResumeFile(const ResumeFile &) = delete;
    ResumeFile &operator=(const ResumeFile &) = delete;
    ~ResumeFile();

    // The pairs already in the file (pair_key).
    const std::set<std::string> &done() const { return done_; }
    uint64_t lines_kept() const { return lines_kept_; }
    // What the lines kept measured, for the summary of the whole file.
    const std::vector<ResultFigures> &earlier_figures() const { return earlier_figures_; }
    // The line number of the cut line dropped, or 0.
    uint64_t dropped_line() const { return dropped_line_; }

    // Appends `line` and a line break. A write that fails part way (a full
    // disk, a file-size limit) is cut off again, so that the file never
    // holds part of a line. Throws OutputError.
    void append(std::string_view line);

private:
    void read_existing(const CampaignIdentity &identity,
                       const std::function<void(const ResultLine &)> &check_line);

    std::string path_;
    int fd_ = -1;
    std::set<std::string> done_;
    uint64_t lines_kept_ = 0;
    std::vector<ResultFigures> earlier_figures_;
    uint64_t dropped_line_ = 0;
};

}  // namespace velk::host
