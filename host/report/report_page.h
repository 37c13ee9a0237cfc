// The report of campaigns as one HTML page that opens offline: its style,
// script and pictures are inside it, and its content security policy lets
// it load nothing from anywhere. Every text from a file (paths, labels,
// statuses, module names) is escaped.
#pragma once

#include <string>
#include <vector>

#include "host/campaigns/report_data.h"

namespace velk::host {

// A picture of the report: an SVG drawing, or none with notes saying why.
struct ReportPicture {
    std::string title;
    std::string svg;
    // What the picture leaves out, or why there is none.
    std::vector<std::string> notes;
};

struct ReportSource {
    std::string label;
    std::string file;
};

struct ReportPageText {
    std::string title;
    std::vector<ReportSource> sources;
    std::string velk_build;
};

// The page: a header naming the sources, a table per instance set (a row
// per pair, a group of status, fuel, wall, CPU and memory columns per
// configuration, with its solved count and medians above), sortable by a
// click on a column's heading and filtered by instance name or by the
// pairs where the configurations differ, then the pictures.
std::string report_page(const Report &report, const std::vector<ReportPicture> &pictures,
                        const ReportPageText &text);

}  // namespace velk::host
