// velk summarize: the summary table of batch result lines, from one machine
// or merged from many, per instance set.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch_summary.h"
#include "host/campaigns/result_file.h"
#include "host/campaigns/result_line.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "host/run/solve_status.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Reads the JSON lines of velk batch from each FILE (plain, .gz or .xz), or
from standard input when none is named, and prints per instance set the
summary that batch prints at its end: the count of each status, fuel used
(median, p90, max) and wall time per seed (median, max). A line that appears
twice (the same text, as when two files overlap) counts once; two different
lines for one (instance, seed) pair of one campaign are refused, naming
both; a file's last line cut short (a campaign killed while writing) is left
out with a note.
Lines of different modules or budgets are refused unless --mixed is given,
which prints a table per module and budget. --csv prints the merged lines as
CSV instead of the tables.

Examples:
  velk summarize shard*.jsonl
  cat shard*.jsonl | velk summarize
  velk summarize results-a.jsonl results-b.jsonl.gz --mixed)";

struct SummarizeOptions {
    std::vector<std::string> files;
    uint64_t input_limit = host::kDefaultInputLimit;
    bool mixed = false;
    bool csv = false;
};

std::string text_field(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || field->is_null()) return "";
    return field->is_string() ? field->get<std::string>() : field->dump();
}

// Which campaign a line comes from: its module (build, else path) and budget.
struct Campaign {
    std::string module;
    std::string budget;
    auto operator<=>(const Campaign &) const = default;
};

Campaign campaign_of(const nlohmann::json &line) {
    std::string build = text_field(line, "module_sha256");
    return {build.empty() ? text_field(line, "module") : build, text_field(line, "fuel_budget")};
}

std::string campaign_text(const Campaign &campaign) {
    return "module " + (campaign.module.empty() ? std::string("unknown") : campaign.module) +
           ", budget " + (campaign.budget.empty() ? std::string("unknown") : campaign.budget);
}

void print(const std::string &text) {
    std::fputs(text.c_str(), stdout);
    host::flush_standard_output();
}

ExitStatus run_summarize(const SummarizeOptions &options) {
    std::vector<host::ResultLine> lines;
    host::PairLines pairs;
    uint64_t duplicates = 0;
    for (const std::string &file :
         options.files.empty() ? std::vector<std::string>{"-"} : options.files) {
        host::ResultLines read = host::read_result_file(file, options.input_limit);
        if (read.last_line_cut)
            std::fprintf(stderr, "velk summarize: the last line of %s was cut short; left out.\n",
                         host::input_name(file).c_str());
        for (host::ResultLine &line : read.lines) {
            // One pair of one campaign; another campaign's line for the
            // pair is refused below, or tabled apart with --mixed.
            std::string key = host::result_pair_key(line.value, line.where) + '\n' +
                              campaign_text(campaign_of(line.value));
            if (!pairs.add(key, line)) {
                ++duplicates;
                continue;
            }
            lines.push_back(std::move(line));
        }
    }
    if (duplicates != 0)
        std::fprintf(stderr, "velk summarize: %llu repeated lines counted once.\n",
                     (unsigned long long)duplicates);

    for (size_t i = 1; i < lines.size() && !options.mixed; ++i) {
        Campaign first = campaign_of(lines[0].value), other = campaign_of(lines[i].value);
        if (other != first)
            throw host::InputError(
                lines[0].where + " (" + campaign_text(first) + ") and " + lines[i].where + " (" +
                campaign_text(other) +
                ") come from different campaigns: summarize them apart, or give --mixed for a "
                "table per module and budget.");
    }

    if (options.csv) {
        print(host::result_csv_header() + "\n");
        for (const host::ResultLine &line : lines)
            print(host::result_csv_row(nlohmann::ordered_json(line.value)) + "\n");
        return ExitStatus::Unknown;
    }

    // Tables in the order their sets first appear.
    using Group = std::tuple<std::string, Campaign>;
    std::vector<Group> order;
    std::map<Group, std::vector<host::SeedRecord>> records;
    for (const host::ResultLine &line : lines) {
        Group group{text_field(line.value, "set"),
                    options.mixed ? campaign_of(line.value) : Campaign{}};
        auto [entry, added] = records.try_emplace(group);
        if (added) order.push_back(group);
        entry->second.push_back(host::seed_record_from_json(line.value, line.where));
    }
    if (order.empty()) order.emplace_back();
    bool first = true;
    for (const Group &group : order) {
        std::string out = first ? "" : "\n";
        first = false;
        const auto &[set, campaign] = group;
        if (!set.empty()) out += "set             " + set + "\n";
        if (options.mixed) out += "campaign        " + campaign_text(campaign) + "\n";
        out += host::summary_table(records[group], host::SummaryContext{});
        print(out);
    }
    return ExitStatus::Unknown;
}

}  // namespace

Command add_summarize_command(CLI::App &app) {
    auto options = std::make_shared<SummarizeOptions>();
    auto *command =
        app.add_subcommand("summarize", "Summarise the JSON result lines of velk batch");
    command->footer(kFooter);
    command->add_option("FILE", options->files, "Result files (default: standard input)")
        ->type_name("");
    add_input_limit_option(*command, options->input_limit);
    command->add_flag("--mixed", options->mixed,
                      "Merge lines of different modules or budgets: a table for each");
    command->add_flag("--csv", options->csv, "Print the merged lines as CSV");
    return Command{command, [options] { return run_summarize(*options); }};
}

}  // namespace velk::cli
