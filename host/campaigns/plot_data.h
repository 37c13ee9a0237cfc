// The pictures of a campaign as data: which points each curve holds, what
// the axes say. Drawing them is host/plot's business.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/campaigns/result_file.h"

namespace velk::host {

struct ChartSeries {
    std::string label;
    // (x, y) in data units.
    std::vector<std::pair<double, double>> points;
    // Joined by a line (a cactus curve) or drawn as marks (a scatter).
    bool joined = true;
    // For marks: filled discs, else rings.
    bool filled = true;
};

struct Chart {
    std::string title;
    std::string x_label;
    std::string y_label;
    // The y axis in powers of ten (fuel and time span decades).
    bool log_y = true;
    std::vector<ChartSeries> series;
};

// One campaign's result lines and what to call its curve.
struct LabelledResults {
    std::string label;
    std::vector<ResultLine> lines;
};

enum class CactusMeasure { Fuel, WallTime };

// The cactus plot: for each curve the solved pairs sorted by the measure,
// the k-th point (k, measure of the k-th); a curve per result file, or per
// module when one file holds several modules' lines.
Chart cactus_chart(const std::vector<LabelledResults> &results, CactusMeasure measure);

// The fuel each seed used on one instance (its path, or "track " and the
// track): per result file, solved seeds as discs and the others as rings.
// Throws std::invalid_argument when no line is about `instance`.
Chart seed_chart(const std::vector<LabelledResults> &results, const std::string &instance);

}  // namespace velk::host
