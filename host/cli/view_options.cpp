/*
 * Turns the options shared by the result views into rules and applies them to lists of result
 * lines. Values pass from ViewOptions through view_rules into a ViewRules; judge_views adds
 * further known answers to it, and select_views then reads it, so judging has to come before
 * selecting. read_viewed_results runs that whole sequence for labelled files, from reading to
 * printing the notes. The lists travel as pointers and are edited in place, so the caller keeps
 * ownership and sees the reduced contents. Unusable option values end in a thrown
 * host::InputError.
 */
#include "view_options.h"

#include <algorithm>
#include <cstdio>

#include "host/campaigns/result_file.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"

namespace velk::cli {

// A raw string: its line breaks are printed as typed, and it begins with a newline. The rules it
// describes are carried out in view_rules, judge_views and select_views, so a change there has to
// be matched here.
const char kViewOptionsHelp[] = R"(
A pair is solved when velk checked its model ("satisfied"); --solved
sat+unsat counts a claim of unsatisfiability too (a complete solver's,
which velk cannot check), in every view alike. A claim of unsatisfiability
is counted wrong when any line read holds a verified model of the same
instance (same instance_sha256), or when the instance is known satisfiable:
--expect FILE gives known answers, a line per instance (its path or the
SHA-256 of its text, a space, then sat, unsat or unknown), and an instance
file's own "c expected: unsat" comment before its "p" line counts too
(when the file is still what the campaign read). --only sat leaves out the
instances known to be unsatisfiable, so that PAR-2 and the solved counts
are over the rest; --instances GLOB keeps the instances whose path (or file
name) matches, --sets NAMES the sets named (as the lines record them, or as
the views show them: relative to the sets' common folder).)";

// CLI11 keeps references to the fields of `options` and fills them while parsing, so `options`
// must outlive the parse. Values are not checked here; view_rules does that.
void add_view_options(CLI::App &command, ViewOptions &options) {
    command
        .add_option("--solved", options.solved,
                    "What counts as solved: sat (a model velk checked) or sat+unsat (that, or a "
                    "claim of unsatisfiability)")
        ->type_name("RULE")
        ->capture_default_str();
    command
        .add_option("--expect", options.expect_files,
                    "Known answers: lines of 'PATH-or-SHA256 sat|unsat|unknown'")
        ->type_name("FILE");
    command
        .add_option("--only", options.only,
                    "--only sat: leave out the instances known to be unsatisfiable")
        ->type_name("sat");
    command.add_option("--instances", options.instances, "Only the instances matching GLOB")
        ->type_name("GLOB");
    // With the delimiter, `--sets a,b` arrives as two entries, "a" and "b".
    command.add_option("--sets", options.sets, "Only these instance sets (comma-separated)")
        ->type_name("NAMES")
        ->delimiter(',');
}

ViewRules view_rules(const ViewOptions &options, uint64_t input_limit) {
    ViewRules rules;
    rules.solved = host::parse_solved_rule(options.solved);
    for (const std::string &file : options.expect_files)
        rules.expected.add_text(host::read_input_file(file, input_limit), host::input_name(file));
    // Checked by hand so that a bad value raises the same InputError as the other options, with
    // the text escaped before it is quoted.
    if (options.only && *options.only != "sat")
        throw host::InputError("--only: '" + host::escaped(*options.only) +
                               "' is no selection; the one there is: sat (leave out the "
                               "instances known to be unsatisfiable).");
    // The check above leaves either no value or "sat", so presence alone decides.
    rules.selection.only_satisfiable = options.only.has_value();
    rules.selection.instances = options.instances;
    rules.selection.sets = options.sets;
    return rules;
}

// Works in two passes: known answers are first gathered from the lines of all files into
// rules.expected, and only then are claims judged. An answer found through the last file therefore
// also counts for a line of the first. `rules` is changed by this, and select_views later relies
// on the additions.
host::JudgedClaims judge_views(ViewRules &rules,
                               const std::vector<std::vector<host::ResultLine> *> &files) {
    for (const std::vector<host::ResultLine> *file : files)
        for (const host::ResultLine &line : *file) {
            auto path = line.value.find("instance");
            auto digest = line.value.find("instance_sha256");
            // The end tests must precede the dereferences, and the string tests must precede
            // get<std::string>(), which throws on another JSON type. A line lacking either field
            // adds no answer but is still judged.
            if (path != line.value.end() && path->is_string() && digest != line.value.end() &&
                digest->is_string())
                rules.expected.add_instance_comment(path->get<std::string>(),
                                                    digest->get<std::string>());
        }
    return host::judge_claims(files, rules.expected);
}

void select_views(const ViewRules &rules,
                  const std::vector<std::vector<host::ResultLine> *> &files) {
    // Without a selection the files stay untouched, and empty files raise no error.
    if (!rules.selection.any()) return;
    // A copy of the lines of all files, needed because the loop below moves each file's lines
    // away.
    std::vector<host::ResultLine> all;
    for (const std::vector<host::ResultLine> *file : files)
        all.insert(all.end(), file->begin(), file->end());
    // Computed once over all files before filtering, so that every file is selected against the
    // same list of sets.
    std::vector<std::string> sets = host::sets_of(all);
    bool any_left = false;
    for (std::vector<host::ResultLine> *file : files) {
        *file = host::select_lines(std::move(*file), rules.selection, rules.expected, sets);
        // One file may end up empty as long as another keeps a line. With 3 and 0 lines left the
        // call succeeds; with 0 and 0 it throws, unless there were no lines to begin with.
        any_left = any_left || !file->empty();
    }
    if (!any_left && !all.empty())
        throw host::InputError("no result line is left after " +
                               host::selection_text(rules.selection) + ".");
}

// Splits at the first '=' only, so "a=b=c" gives runner "a" with text "b=c", while "base" has none
// and becomes a file label. Both lists keep the order given, which matters for file labels because
// they are matched to files by position.
Labels split_labels(const std::vector<std::string> &labels) {
    Labels split;
    for (const std::string &label : labels) {
        size_t equals = label.find('=');
        if (equals == std::string::npos) {
            split.files.push_back(label);
            continue;
        }
        // Refuses an empty side: "=x" has equals 0, and "x=" has equals 1 with 1 + 1 equal to its
        // size of 2.
        if (equals == 0 || equals + 1 == label.size())
            throw host::InputError("--label '" + host::escaped(label) +
                                   "': a runner's label is RUNNER=TEXT, both given.");
        split.runners.emplace_back(label.substr(0, equals), label.substr(equals + 1));
    }
    return split;
}

// Checks each runner label against the lines of all files before assigning any, so a throw leaves
// runner_labels unchanged in every file.
void apply_runner_labels(const Labels &labels, std::vector<host::LabelledResults> &results) {
    for (const auto &[runner, text] : labels.runners) {
        bool found = false;
        std::vector<std::string> names;
        for (const host::LabelledResults &file : results)
            for (const host::ResultLine &line : file.lines) {
                std::string name = host::runner_short_name(line.value);
                if (host::runner_named(host::runner_label(line.value), runner) || name == runner)
                    found = true;
                // Keeps each short name once, in order of first appearance, for the error message
                // below.
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        if (found) continue;
        std::string listed;
        // Builds a quoted list: names a and b give 'a', 'b'.
        for (const std::string &name : names) listed += (listed.empty() ? "'" : ", '") + name + "'";
        throw host::InputError("--label '" + host::escaped(runner) + "=" + host::escaped(text) +
                               "' names no runner of the files; they are " + listed + ".");
    }
    for (host::LabelledResults &file : results) file.runner_labels = labels.runners;
}

void print_view_notes(const char *command, const host::JudgedClaims &judged,
                      const std::vector<std::vector<host::ResultLine> *> &files,
                      host::SolvedRule rule) {
    // Holds pointers into the files' vectors, so those must not change until the notes are made.
    // `judged` may cover more lines than are shown here, since selection can have removed some in
    // between.
    std::vector<const host::ResultLine *> shown;
    for (const std::vector<host::ResultLine> *file : files)
        for (const host::ResultLine &line : *file) shown.push_back(&line);
    for (const std::string &note : host::view_notes(judged, shown, rule))
        std::fprintf(stderr, "velk %s: note: %s\n", command, note.c_str());
}

std::vector<host::LabelledResults> read_viewed_results(const char *command,
                                                       const std::vector<std::string> &paths,
                                                       const Labels &labels, ViewRules &rules,
                                                       uint64_t input_limit) {
    std::vector<host::LabelledResults> results;
    // One counter serves all files, so the warning is printed once, after the loop.
    uint64_t repeated = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        host::ResultLines lines = host::read_result_file(paths[i], input_limit);
        std::string name = host::input_name(paths[i]);
        if (lines.last_line_cut)
            std::fprintf(stderr, "velk %s: the last line of %s was cut short; left out.\n", command,
                         name.c_str());
        // Labels go to files by position. With one label and two paths, the first file takes the
        // label and the second its input name.
        std::string label = i < labels.files.size() ? labels.files[i] : name;
        results.push_back({label, host::one_line_per_pair(std::move(lines.lines), repeated)});
    }
    if (repeated != 0)
        std::fprintf(stderr, "velk %s: %llu repeated lines counted once.\n", command,
                     (unsigned long long)repeated);
    // Runs before selection, so a label for a runner whose lines the selection removes is still
    // accepted.
    apply_runner_labels(labels, results);
    // The pointers are taken only once `results` is complete, because a later push_back could move
    // its elements and leave them dangling.
    std::vector<std::vector<host::ResultLine> *> files;
    for (host::LabelledResults &file : results) files.push_back(&file.lines);
    // Judging sees the unfiltered lines, so a verified model on a line about to be dropped can
    // still refute a claim that stays.
    host::JudgedClaims judged = judge_views(rules, files);
    select_views(rules, files);
    print_view_notes(command, judged, files, rules.solved);
    return results;
}

}  // namespace velk::cli
