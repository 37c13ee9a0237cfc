// velk summarize: the summary table of batch result lines, from one machine
// or merged from many.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch_summary.h"
#include "host/formats/input_file.h"
#include "host/formats/text_words.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Reads the JSON lines of velk batch from each FILE (plain, .gz or .xz), or
from standard input when none is named, and prints the summary that batch
prints at its end: the count of each status, fuel used (median, p90, max)
and wall time per seed (median, max).

Examples:
  cat shard*.jsonl | velk summarize
  velk summarize results-a.jsonl results-b.jsonl.gz)";

void run_summarize(const std::vector<std::string> &files) {
    std::vector<host::SeedRecord> records;
    for (const std::string &file : files.empty() ? std::vector<std::string>{"-"} : files) {
        std::string content = host::read_input_file(file);
        uint64_t number = 0;
        for (std::string_view line : host::lines_of(content)) {
            ++number;
            if (host::words_of(line).empty()) continue;
            std::string where = host::input_name(file) + " line " + std::to_string(number);
            nlohmann::json value;
            try {
                value = nlohmann::json::parse(line.begin(), line.end());
            } catch (const nlohmann::json::parse_error &error) {
                throw std::invalid_argument(where + " is not a JSON result line (" + error.what() +
                                            ").");
            }
            records.push_back(host::seed_record_from_json(value, where));
        }
    }
    std::fputs(host::summary_table(records, host::SummaryContext{}).c_str(), stdout);
}

}  // namespace

void add_summarize_command(CLI::App &app) {
    auto files = std::make_shared<std::vector<std::string>>();
    auto *command =
        app.add_subcommand("summarize", "Summarise the JSON result lines of velk batch");
    command->footer(kFooter);
    command->add_option("FILE", *files, "Result files (default: standard input)")
        ->type_name("FILE");
    command->callback([files] { run_summarize(*files); });
}

}  // namespace velk::cli
