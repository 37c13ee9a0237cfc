// velk summarize: the summary table of batch result lines, from one machine
// or merged from many, per instance set (and per instance when asked).
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch_summary.h"
#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_file.h"
#include "host/campaigns/result_line.h"
#include "host/campaigns/solver_table.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/output_file.h"
#include "options.h"
#include "view_options.h"

namespace velk::cli {

namespace {

// Before the input forms (input_file.h), and after them.
constexpr char kFooterStart[] = R"(
Reads the JSON lines of velk batch from each FILE
()";
// The second half of the help. add_summarize_command puts the list of input forms between the two,
// so the first half ends with an opening parenthesis and this one begins with the closing one.
constexpr char kFooter[] = R"(), or from standard input when none is named,
and prints per instance set the summary that batch prints at its end: the
count of each status, fuel used, wall time, CPU time and peak memory
(resident set) per pair (median, p90, max). Lines of an older velk lack the
CPU time and the peak memory: those figures are taken over the lines that
have them, and said so. --by instance adds a table per set with a row per
instance (pairs, solved, medians).

A line that appears twice (the same text, as when two files overlap) counts
once; two different lines for one (instance, seed) pair of one configuration
are refused, naming both; a file's last line cut short (a campaign killed while writing) is left
out with a note. Lines of different configurations (module build or
external solver, budget, hyperparameter text, timeout, CPU limit, tries)
are refused unless --mixed is given, which prints a table per
configuration. --csv prints the merged lines as CSV instead of the
tables.

--table prints the table of all solvers instead (--table=csv, =latex with
booktabs rules, =markdown): a row per instance set and solver (module build
and settings, or external solver), with its pairs, the pairs solved, PAR-2
of wall and of CPU time (an unsolved pair, or one solved after the limit,
counts twice --timeout, by default the timeout every line records), and
the median and mean wall time and flips of its solved pairs; in each set the
best figure of each column is marked. The same table heads velk report.

Examples:
  velk summarize shard*.jsonl
  cat shard*.jsonl | velk summarize
  velk summarize results.jsonl --by instance
  velk summarize results-a.jsonl results-b.jsonl.gz --mixed)";

// Filled by the parser through references. The optionals matter: --timeout without --table is
// refused, which needs a given value to be told from none.
struct SummarizeOptions {
    std::vector<std::string> files;
    ViewOptions view;
    uint64_t input_limit = host::kDefaultInputLimit;
    bool mixed = false;
    bool csv = false;
    std::optional<std::string> by;
    std::optional<std::string> table;
    // Only for PAR-2 in the table of all solvers. When absent, the table falls back on the timeout
    // the lines record.
    std::optional<double> timeout_seconds;
};

// A missing field and a null both read as empty text. A string comes back without its quotes and
// any other value as its JSON text, so the number 7 gives "7".
std::string text_field(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || field->is_null()) return "";
    return field->is_string() ? field->get<std::string>() : field->dump();
}

// The merged lines of every file, each distinct line once, each checked.
std::vector<host::ResultLine> merged_lines(const SummarizeOptions &options) {
    std::vector<host::ResultLine> lines;
    // Shared by all the files, so a line repeated in a second file is found just like one repeated
    // within a file.
    host::PairLines pairs;
    uint64_t duplicates = 0;
    // With no file named, the one entry "-" stands for standard input. The conditional makes a
    // temporary vector, which the loop keeps alive while it runs.
    for (const std::string &file :
         options.files.empty() ? std::vector<std::string>{"-"} : options.files) {
        host::ResultLines read = host::read_result_file(file, options.input_limit);
        // A cut last line is reported but does not stop the merge; the file's other lines are
        // still used.
        if (read.last_line_cut)
            std::fprintf(stderr, "velk summarize: the last line of %s was cut short; left out.\n",
                         host::input_name(file).c_str());
        for (host::ResultLine &line : read.lines) {
            // Called for its checks alone: the figures are dropped here and computed again where a
            // table needs them.
            host::result_figures(line.value, line.where);
            // One pair of one configuration; another configuration's line for
            // the pair is refused below, or tabled apart with --mixed.
            if (!pairs.add(host::pair_configuration_key(line), line)) {
                // The first copy of a repeated line is kept and later ones are only counted, so
                // the order of the result is that of first appearance.
                ++duplicates;
                continue;
            }
            // Moved only now, because the pair check above still had to read the line.
            lines.push_back(std::move(line));
        }
    }
    if (duplicates != 0)
        std::fprintf(stderr, "velk summarize: %llu repeated lines counted once.\n",
                     (unsigned long long)duplicates);
    return lines;
}

// Comparing each line with the first is enough, as equality carries over between the others. An
// empty list or a single line passes without any comparison.
void check_one_configuration(const std::vector<host::ResultLine> &lines) {
    for (size_t i = 1; i < lines.size(); ++i) {
        host::Configuration first = host::result_configuration(lines[0].value),
                            other = host::result_configuration(lines[i].value);
        if (!(other == first))
            throw host::InputError(
                lines[0].where + " (" + host::configuration_text(first) + ") and " +
                lines[i].where + " (" + host::configuration_text(other) +
                ") come from different configurations: summarize them apart, or give --mixed "
                "for a table per configuration.");
    }
}

// The lines of each configuration, for the table of all solvers, each named
// by its runner, with what sets it apart where two share a runner (two
// budgets of one module, say).
std::vector<host::LabelledResults> by_configuration(std::vector<host::ResultLine> lines) {
    // The map sorts by configuration, so the order of first appearance is kept apart and decides
    // the order of the results.
    std::vector<host::Configuration> order;
    std::map<host::Configuration, std::vector<host::ResultLine>> groups;
    for (host::ResultLine &line : lines) {
        host::Configuration configuration = host::result_configuration(line.value);
        // try_emplace leaves an existing group untouched and says whether it made a new one. The
        // line is appended either way, so no group is ever empty and front() below has a line to
        // read.
        auto [group, added] = groups.try_emplace(configuration);
        if (added) order.push_back(configuration);
        group->second.push_back(std::move(line));
    }
    // A label depends on which other configurations share the runner's name, so all the names are
    // collected before the first label is made.
    std::map<std::string, std::vector<host::Configuration>> by_name;
    for (const host::Configuration &configuration : order)
        by_name[host::runner_short_name(groups[configuration].front().value)].push_back(
            configuration);
    std::vector<host::LabelledResults> results;
    for (const host::Configuration &configuration : order) {
        // Read from the group's first line, which is still there: each group is moved away only at
        // the end of its own turn.
        std::string name = host::runner_short_name(groups[configuration].front().value);
        const std::vector<host::Configuration> &namesakes = by_name[name];
        // True when some configuration of the same name has another value in this field. The
        // configuration is compared with itself as well, which cannot make a difference.
        auto differs = [&](std::string host::Configuration::*field) {
            for (const host::Configuration &other : namesakes)
                if (other.*field != configuration.*field) return true;
            return false;
        };
        // An empty field is shown as "none"; longer text is cut to the given length, 8 characters
        // for the settings hash and the module.
        auto shown = [](const std::string &text, size_t length) {
            return text.empty() ? std::string("none") : text.substr(0, length);
        };
        std::string label = name;
        // A runner with a single configuration keeps its plain name. Otherwise the first differing
        // field, in the order tried here, is added: two runs of runner X with budgets 100 and 200
        // become "X, budget 100" and "X, budget 200", even if their timeouts differ too.
        if (namesakes.size() > 1) {
            if (differs(&host::Configuration::budget))
                label += ", budget " + shown(configuration.budget, 32);
            else if (differs(&host::Configuration::hyperparameters_sha256))
                label += ", settings " + shown(configuration.hyperparameters_sha256, 8);
            else if (differs(&host::Configuration::timeout))
                label += ", timeout " + shown(configuration.timeout, 32);
            else if (differs(&host::Configuration::cpu_limit))
                label += ", CPU limit " + shown(configuration.cpu_limit, 32);
            else if (differs(&host::Configuration::max_tries))
                label += ", tries " + shown(configuration.max_tries, 32);
            else
                label += ", build " + shown(configuration.module, 8);
        }
        results.push_back({label, std::move(groups[configuration])});
    }
    return results;
}

// The lines of one table: a set, and with --mixed a configuration.
struct Group {
    std::vector<host::ResultFigures> records;
    // Each instance's records, in the order the instances first appear.
    std::vector<std::string> instances;
    // Filled only with --by, together with the list of names above, so every name in that list has
    // an entry here.
    std::map<std::string, std::vector<host::ResultFigures>> by_instance;
};

// Merges and checks the lines, applies the view options, then prints one of three forms: the table
// of all solvers, CSV, or summary tables. The first two return early, so --table takes precedence
// over --csv.
ExitStatus run_summarize(const SummarizeOptions &options) {
    if (options.by && *options.by != "instance")
        throw host::InputError("--by: '" + host::escaped(*options.by) +
                               "' is no view of summarize; the one there is: instance.");
    ViewRules rules = view_rules(options.view, options.input_limit);
    std::vector<host::ResultLine> lines = merged_lines(options);
    // The claims are judged on all merged lines, before the selection. The steps after these calls
    // work on the lines as select_views leaves them.
    host::JudgedClaims judged = judge_views(rules, {&lines});
    select_views(rules, {&lines});
    print_view_notes("summarize", judged, {&lines}, rules.solved);
    // Comes before the one-configuration check because this table gives each configuration a row
    // of its own, so --mixed is not needed for it.
    if (options.table) {
        host::TableForm form = host::parse_table_form(*options.table);
        // The lines are moved away here, so this branch has to return without touching them again.
        std::vector<host::LabelledResults> results = by_configuration(std::move(lines));
        host::write_standard_output(host::solver_table_text(
            host::build_solver_table(results, rules.solved, options.timeout_seconds), form));
        // Unknown is the status with exit value 0, used here as the ordinary success.
        return ExitStatus::Unknown;
    }
    // Reached only without --table, since that branch has returned; the option would otherwise be
    // ignored without a word.
    if (options.timeout_seconds) throw host::InputError("--timeout applies to --table only.");
    // Runs after the view selection, so only the lines still left have to agree. It guards the CSV
    // form as well as the tables.
    if (!options.mixed) check_one_configuration(lines);

    if (options.csv) {
        std::string out = host::result_csv_header() + "\n";
        for (const host::ResultLine &line : lines)
            out += host::result_csv_row(nlohmann::ordered_json(line.value)) + "\n";
        host::write_standard_output(out);
        return ExitStatus::Unknown;
    }

    // Tables in the order their sets first appear.
    using Key = std::tuple<std::string, std::optional<host::Configuration>>;
    std::vector<Key> order;
    std::map<Key, Group> groups;
    for (const host::ResultLine &line : lines) {
        // Without --mixed the configuration is left out of the key, as the check above has shown
        // there is only one. A line with no set gets an empty set name, and its table no "set"
        // heading.
        Key key{
            text_field(line.value, "set"),
            options.mixed ? std::optional(host::result_configuration(line.value)) : std::nullopt};
        auto [entry, added] = groups.try_emplace(key);
        if (added) order.push_back(key);
        host::ResultFigures figures = host::result_figures(line.value, line.where);
        Group &group = entry->second;
        group.records.push_back(figures);
        if (!options.by) continue;
        std::string instance = host::result_instance_name(line.value, line.where);
        // The name is listed only when its entry is new, which keeps the rows in order of first
        // appearance while the map sorts by name.
        auto [rows, new_instance] = group.by_instance.try_emplace(instance);
        if (new_instance) group.instances.push_back(instance);
        rows->second.push_back(figures);
    }
    // With no lines at all, one empty key is added, so that a summary over zero records is still
    // printed.
    if (order.empty()) order.emplace_back();
    std::string out;
    for (const Key &key : order) {
        if (!out.empty()) out += "\n";
        const auto &[set, configuration] = key;
        if (!set.empty()) out += "set             " + set + "\n";
        if (configuration)
            out += "configuration   " + host::configuration_text(*configuration) + "\n";
        // Indexing, not at(): the empty key added for no lines has no group yet, and this creates
        // an empty one.
        const Group &group = groups[key];
        host::SummaryContext context;
        context.rule = rules.solved;
        out += host::summary_table(host::summarize(group.records, rules.solved), context);
        if (options.by) {
            std::vector<host::InstanceSummary> rows;
            for (const std::string &instance : group.instances)
                rows.push_back(
                    {instance, host::summarize(group.by_instance.at(instance), rules.solved)});
            out += "\n" + host::instance_table(rows);
        }
    }
    // The text is built in full and written once, so an error while a table is made leaves no
    // partial output.
    host::write_standard_output(out);
    return ExitStatus::Unknown;
}

}  // namespace

Command add_summarize_command(CLI::App &app) {
    auto options = std::make_shared<SummarizeOptions>();
    auto *command =
        app.add_subcommand("summarize", "Summarise the JSON result lines of velk batch");
    // The first part is turned into a string by the addition; two character arrays could not be
    // joined with a plus sign.
    command->footer(kFooterStart + std::string(host::kInputForms) + kFooter + "\n" +
                    kViewOptionsHelp);
    command->add_option("FILE", options->files, "Result files (default: standard input)")
        ->type_name("");
    add_input_limit_option(*command, options->input_limit);
    command->add_flag("--mixed", options->mixed,
                      "Merge lines of different configurations: a table for each");
    command->add_option("--by", options->by, "Add a table per instance: --by instance")
        ->type_name("VIEW");
    command->add_flag("--csv", options->csv, "Print the merged lines as CSV");
    // The braces give the value used when the flag stands alone: --table means "text", while
    // --table=csv passes "csv" on to parse_table_form.
    command
        ->add_flag("--table{text}", options->table,
                   "The table of all solvers instead: --table, or --table=csv|latex|markdown")
        ->type_name("[=FORM]");
    command
        ->add_option("--timeout", options->timeout_seconds,
                     "The time limit PAR-2 charges twice in --table (default: the lines')")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    add_view_options(*command, options->view);
    // The action holds the shared options, which the parser fills only after this function has
    // returned.
    return Command{command, [options] { return run_summarize(*options); }};
}

}  // namespace velk::cli
