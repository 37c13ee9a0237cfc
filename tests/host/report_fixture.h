// Result files for the report tests: a module's campaign (the plot
// fixture's) and an external solver's over the same pairs, without fuel,
// with CPU time and peak memory, and an instance whose path holds markup.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "host/plot_fixture.h"

namespace velk::testing {

// The path a hostile file name gives: markup and a script in the page if
// it were not escaped.
inline const std::string kMarkupInstance = "plots/<img src=x onerror=alert(1)>&\"'.cnf";

inline nlohmann::json markup_line(int seed, const char *status) {
    nlohmann::json line;
    line["set"] = "plots";
    line["instance"] = kMarkupInstance;
    line["seed_number"] = seed;
    line["seed"] = std::string(1, char('0' + seed)) + std::string(63, '0');
    line["status"] = status;
    line["fuel_used"] = 5000 + seed;
    line["wall_seconds"] = 0.002;
    return line;
}

// The module's lines: the plot fixture's 12 pairs and 2 of the markup
// instance.
inline std::string module_results() {
    return plot_results(1) + markup_line(0, "satisfied").dump() + "\n" +
           markup_line(1, "unknown").dump() + "\n";
}

// The external solver's lines over the same 14 pairs: no module and no
// fuel, CPU time and peak memory, every pair of instance 2 unsolved, a wrong
// answer on the markup instance with seed 1.
inline std::string external_results() {
    std::string text;
    for (const std::string &module_line :
         {plot_results(1),
          markup_line(0, "satisfied").dump() + "\n" + markup_line(1, "unknown").dump()}) {
        size_t start = 0;
        while (start < module_line.size()) {
            size_t end = module_line.find('\n', start);
            if (end == std::string::npos) end = module_line.size();
            nlohmann::json line = nlohmann::json::parse(module_line.substr(start, end - start));
            start = end + 1;
            line["fuel_used"] = nullptr;
            line["module"] = nullptr;
            line["solver_program"] = "/usr/local/bin/othersat";
            line["cpu_seconds"] = line["wall_seconds"].get<double>() * 0.9;
            line["peak_rss_bytes"] = 3 * 1024 * 1024 + line["seed_number"].get<int>();
            if (line["instance"] == "plots/i2.cnf") line["status"] = "unknown";
            if (line["instance"] == kMarkupInstance && line["seed_number"] == 1)
                line["status"] = "wrong";
            text += line.dump() + "\n";
        }
    }
    return text;
}

}  // namespace velk::testing
