// Result files for the plot tests: two campaigns over four instances and
// three seeds, with known fuel figures.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace velk::testing {

inline std::string plot_results(double fuel_scale) {
    std::string text;
    for (int instance = 1; instance <= 4; ++instance)
        for (int seed = 0; seed < 3; ++seed) {
            nlohmann::json line;
            line["set"] = "plots";
            line["instance"] = "plots/i" + std::to_string(instance) + ".cnf";
            line["seed_number"] = seed;
            line["seed"] = std::string(1, char('0' + seed)) + std::string(63, '0');
            bool solved = instance != 4 || seed == 0;
            line["status"] = solved ? "satisfied" : "unknown";
            line["fuel_used"] =
                std::llround(fuel_scale * 1000.0 * instance * instance * (seed + 1));
            line["wall_seconds"] = 0.001 * instance * (seed + 1);
            text += line.dump() + "\n";
        }
    return text;
}

}  // namespace velk::testing
