// velk summarize: the summary table of batch result lines, from one machine
// or merged from many.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch_summary.h"
#include "host/formats/input_file.h"
#include "host/formats/json_document.h"
#include "host/formats/text_words.h"
#include "options.h"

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

struct SummarizeOptions {
    std::vector<std::string> files;
    uint64_t input_limit = host::kDefaultInputLimit;
};

void run_summarize(const SummarizeOptions &options) {
    const std::vector<std::string> &files = options.files;
    std::vector<host::SeedRecord> records;
    for (const std::string &file : files.empty() ? std::vector<std::string>{"-"} : files) {
        std::string content = host::read_input_file(file, options.input_limit);
        uint64_t number = 0;
        for (std::string_view line : host::lines_of(content)) {
            ++number;
            if (host::words_of(line).empty()) continue;
            std::string where = host::input_name(file) + " line " + std::to_string(number);
            nlohmann::json value = host::parse_json_document(line, host::input_name(file), number);
            records.push_back(host::seed_record_from_json(value, where));
        }
    }
    std::fputs(host::summary_table(records, host::SummaryContext{}).c_str(), stdout);
}

}  // namespace

void add_summarize_command(CLI::App &app) {
    auto options = std::make_shared<SummarizeOptions>();
    auto *command =
        app.add_subcommand("summarize", "Summarise the JSON result lines of velk batch");
    command->footer(kFooter);
    command->add_option("FILE", options->files, "Result files (default: standard input)")
        ->type_name("");
    add_input_limit_option(*command, options->input_limit);
    command->callback([options] { run_summarize(*options); });
}

}  // namespace velk::cli
