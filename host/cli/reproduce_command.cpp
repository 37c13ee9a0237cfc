// velk reproduce: the lines of result files solved again, each confirmed
// or named with the figures that differ.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "host/campaigns/batch.h"
#include "host/campaigns/reproduce.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/output_file.h"
#include "host/run/module.h"
#include "options.h"

namespace velk::cli {

namespace {

constexpr char kFooter[] = R"(
Each line of the result files (velk batch's JSON lines, several files
concatenated or apart) is solved again with what it records: the module's
build (module_sha256), the instance (checked against instance_sha256), the
seed, the fuel budget, the hyperparameter text, the memory, time and CPU
limits, and with --tries every try, each with its seed. Its status, tries,
fuel_used, runtime_signature, the signature printed at fuel exhaustion,
total_memory_usage, curr_memory_usage, max_memory_usage, num_reports,
reports_sha256, error and signal must be what the line says. A line whose
fuel ran out is confirmed like any other: the fuel and the signature are
the point. Times, CPU time, resident memory and flips are not compared:
they are the machine's, and flips need a second solve of a counting build.

One line a result line, in the files' order:
  confirmed  FILE:LINE  INSTANCE seed N
  differs    FILE:LINE  INSTANCE seed N: FIGURE recorded X, now Y; ...
  refused    FILE:LINE  INSTANCE seed N: the reason
then a summary line. Refused, and why:
  - not reproducible: an external solver's line (its program is not
    metered), a line that ended on its time limit (wall or CPU: the
    machine's speed ended it), one interrupted, one that ended at its
    memory limit (whose bound counts what the machine maps as well);
  - lacking what it needs here: its instance file is gone or holds other
    text now (another SHA-256), its module's build is not found, or the
    line lacks a figure the re-run needs.
The module is looked for where the line names it, then by its file name
among velk's own modules (those beside velk, or in lib/velk/ of its
install), and must be the recorded build. --module FILE solves every line
with FILE instead: when FILE is another build, what differs is what it
changes. Instance paths are read as recorded, from the current folder.

--sample K re-runs K lines picked at random from all the files' lines (the
refused ones included, so that the sample does not depend on this
machine), by --sample-seed: the same files, K and seed pick the same lines
everywhere.

Exit status 0 when no line differs and at least one is confirmed (lines
not reproducible are named and counted), 8 when a line differs (also with
--module: the difference is the finding), 1 when a line lacks what its
re-run needs here, when no line can be re-run, or when a file cannot be
read.

Examples:
  velk reproduce results.jsonl
  velk reproduce shard*.jsonl --sample 100 --jobs 8
  velk reproduce results.jsonl --module new/sat_maximize.so --json)";

// The request handed to host::reproduce, together with the values run_reproduce must first work
// out or use itself.
struct ReproduceOptions {
    host::ReproduceRequest request;
    // Kept apart from the request because run_reproduce turns the path into an identified module,
    // with its SHA-256, before storing it there.
    std::optional<std::string> module_path;
    // Empty means one solve per available processor, which is looked up at run time and not while
    // the options are registered.
    std::optional<unsigned> jobs;
    bool json = false;
};

// Completes the request in place, which is why the options are not const, then runs it and turns
// the counted verdicts into an exit status. Verdict lines are printed while the run goes on; notes
// and the summary follow at the end.
ExitStatus run_reproduce(ReproduceOptions &options) {
    host::ReproduceRequest &request = options.request;
    request.jobs = options.jobs.value_or(host::available_processors());
    // The module is identified once, before any line is solved. The notice is held back with
    // --json, where standard output must hold nothing but the one object.
    if (options.module_path) {
        request.module = host::identify_module(*options.module_path);
        if (!options.json)
            std::printf(
                "velk reproduce: every line is solved with %s (SHA-256 %s); a line of another "
                "build differs by what this one changes.\n",
                host::escaped(request.module->path).c_str(), request.module->sha256.c_str());
    }
    // Declared before the run and alive until this function returns, so it also covers the
    // printing of the summary. Its address goes to reproduce, whose result says whether the run
    // was interrupted.
    host::InterruptGuard interrupts;
    // Called by reproduce with a verdict. Flushing after each line lets a reader at the end of a
    // pipe see it at once instead of when a buffer fills. With --json it prints nothing, as the
    // verdicts belong in the final object.
    auto print = [&options](const host::LineVerdict &verdict) {
        if (options.json) return;
        std::printf("%s\n", host::verdict_text(verdict).c_str());
        host::flush_standard_output();
    };
    host::ReproduceRun run = host::reproduce(request, print, &interrupts);
    // Notes go to standard error in both modes, so they do not break the JSON on standard output.
    for (const std::string &note : run.notes)
        std::fprintf(stderr, "velk reproduce: %s\n", note.c_str());
    // The JSON text gets its newline added here, while the summary text is written just as
    // reproduce_summary returns it.
    host::write_standard_output(options.json ? host::reproduce_json(run, request).dump() + "\n"
                                             : host::reproduce_summary(run, request));
    // The order of these tests sets which outcome wins. An interrupted run says so even if a line
    // already differed, since its counts are incomplete. A difference outranks a line that could
    // not be re-run: five confirmed, one different and one not here give NotVerified.
    if (run.interrupted) return ExitStatus::Interrupted;
    if (run.count(host::Verdict::Differs) != 0) return ExitStatus::NotVerified;
    // Lines that are not reproducible do not fail the run by themselves: three of them beside one
    // confirmed line still succeed. Without a single confirmed line nothing was shown, so that
    // counts as bad input.
    if (run.count(host::Verdict::NotHere) != 0 || run.count(host::Verdict::Confirmed) == 0)
        return ExitStatus::BadInput;
    return ExitStatus::Unknown;
}

}  // namespace

Command add_reproduce_command(CLI::App &app) {
    // Parts of the options are bound directly to fields of the nested request, so the whole struct
    // must live until the action runs; the captured shared_ptr sees to that.
    auto options = std::make_shared<ReproduceOptions>();
    auto *command = app.add_subcommand(
        "reproduce",
        "Solve result lines again and confirm their reports, fuel, signature and memory figures");
    command->footer(kFooter);
    command->add_option("RESULTS", options->request.files, "Result files of velk batch")
        ->type_name("FILE")
        ->required();
    // transform and not check, because module_path() replaces a bare name by the path of velk's
    // own module and the new text has to reach the field.
    command
        ->add_option("--module", options->module_path,
                     "Solve every line with this module in place of its recorded build")
        ->type_name("FILE")
        ->transform(module_path());
    // Zero is refused, so a sample holds at least one line; leaving the option out is the way to
    // ask for no sampling.
    command
        ->add_option("--sample", options->request.sample,
                     "Re-run this many lines, picked at random by --sample-seed")
        ->type_name("K")
        ->check(whole_number(1, UINT64_MAX));
    command
        ->add_option("--sample-seed", options->request.sample_seed,
                     "The seed that picks the sample's lines")
        ->type_name("N")
        ->capture_default_str();
    // Zero is refused because a run needs at least one solve at a time.
    command
        ->add_option("--jobs", options->jobs,
                     "Solves running at once (default: the processors available)")
        ->type_name("N")
        ->check(whole_number(1, 4096));
    command
        ->add_option("--timeout", options->request.timeout_seconds,
                     "Each line's time limit in place of its recorded one (a slower machine)")
        ->type_name("SECONDS")
        ->check(positive_seconds());
    add_input_limit_option(*command, options->request.input_limit);
    command->add_flag("--json", options->json, "One JSON object instead of the lines");
    // `command` is captured as well, to ask after the parse which options were given. It is a
    // plain pointer into the command tree, so `app` must still exist when the action runs.
    return Command{command, [options, command] {
                       // The seed has a default, so its value cannot tell whether the user gave
                       // it; the option's count can. A seed without --sample would have no effect,
                       // and is refused before any solving starts.
                       if (command->count("--sample-seed") != 0 && !options->request.sample)
                           throw host::InputError(
                               "--sample-seed picks the lines of --sample K: give --sample too.");
                       return run_reproduce(*options);
                   }};
}

}  // namespace velk::cli
