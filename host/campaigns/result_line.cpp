/*
 * Builds, checks and prints result lines. Two writers, one for a module's run and one for an
 * external solver's, merge a pair, its outcome and the campaign's identity into an ordered JSON
 * object, which the CSV functions lay out along kColumns. In the other direction,
 * check_result_line holds parsed JSON to kFieldRules, and result_pair_key then names the pair it
 * is about. The field names are plain strings repeated in the writers and both tables, so a new or
 * renamed field has to be changed in all of them: without a column it drops out of the CSV, and
 * without a rule it goes unchecked.
 */
#include "host/campaigns/result_line.h"

#include <cmath>
#include <stdexcept>

#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/run/solve.h"
#include "host/run/solve_status.h"

namespace velk::host {

namespace {

using nlohmann::ordered_json;

// The order here fixes both the header and the rows, whatever order a line's own fields have. Both
// kinds of line share these columns, so a module's row has empty cells under the external solver's
// names.
constexpr const char *kColumns[] = {"set",
                                    "instance",
                                    "track",
                                    "instance_sha256",
                                    "seed_number",
                                    "seed",
                                    "status",
                                    "fuel_used",
                                    "fuel_budget",
                                    "max_flips",
                                    "flips",
                                    "last_try_flips",
                                    "solver",
                                    "runtime_signature",
                                    "total_memory_usage",
                                    "curr_memory_usage",
                                    "max_memory_usage",
                                    "num_reports",
                                    "reports_sha256",
                                    "wall_seconds",
                                    "cpu_seconds",
                                    "read_seconds",
                                    "call_seconds",
                                    "peak_rss_bytes",
                                    "processes",
                                    "memory_limit",
                                    "timeout",
                                    "cpu_limit",
                                    "limit_met",
                                    "hyperparameters",
                                    "hyperparameters_sha256",
                                    "max_tries",
                                    "tries",
                                    "last_seed",
                                    "finished_tries_fuel",
                                    "module",
                                    "module_sha256",
                                    "counting_sha256",
                                    "velk",
                                    "solver_command",
                                    "solver_program",
                                    "solver_sha256",
                                    "solver_files_sha256",
                                    "solver_profile",
                                    "solver_binary",
                                    "solver_seed",
                                    "model",
                                    "note",
                                    "error",
                                    "signature",
                                    "signal",
                                    "output_cut",
                                    "descendants_killed"};

// A text a spreadsheet would take for a formula: one that begins with a
// sign, an at or a tab or carriage return it skips. A JSON number is never
// one, so -1.5 stays a number.
bool reads_as_formula(std::string_view text) {
    // The empty test has to come first, since front() needs at least one character. Each character
    // of the list counts by itself.
    return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string::npos;
}

// Null becomes an empty cell, just like a field the line lacks, so the CSV does not tell the two
// apart. Strings are taken bare, because dump() would add JSON's own quotes and escapes.
std::string csv_field(const ordered_json &value) {
    if (value.is_null()) return "";
    std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    // Shown as the text it is, with the apostrophe spreadsheets take for
    // "text follows".
    if (value.is_string() && reads_as_formula(text)) text.insert(0, 1, '\'');
    // Quoting comes after the apostrophe, so that the apostrophe lands inside the quotes. The text
    // =a,"b" first becomes '=a,"b" and then "'=a,""b""".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// A line break closes each report before hashing, so the digest depends on the order of the
// reports and on where one ends. A run without reports still gets a digest, not null.
std::string reports_digest(const IsolatedOutcome &outcome) {
    std::string text;
    for (const auto &report : outcome.reports) text += assignment_text(report) + '\n';
    return sha256_hex(text);
}

}  // namespace

// Fields appear in the order they are first assigned, since ordered_json keeps insertion order;
// moving a statement moves the field in the output. An unknown figure is mostly written as null,
// so that the line keeps its shape, while the last few fields are left out when they don't apply.
// `pair.instance` must point to an instance.
ordered_json result_line_json(const CampaignPair &pair, const IsolatedOutcome &outcome,
                              const CampaignIdentity &identity) {
    ordered_json line;
    const CampaignInstance &instance = *pair.instance;
    line["set"] = instance.set;
    // "instance" is present either way, null for a track. result_instance_name relies on this: it
    // passes over the null and names the line by its track.
    if (instance.track) {
        line["instance"] = nullptr;
        line["track"] = instance.name;
    } else {
        line["instance"] = instance.name;
    }
    line["instance_sha256"] = pair.instance_sha256;
    line["seed_number"] = pair.seed_number;
    line["seed"] = seed_hex(pair.seed);
    line["status"] = status_name(outcome.status);
    // Kept for two uses: the total here and the choice below of whether finished_tries_fuel is
    // needed. If earlier tries took 700 and the last one 300, fuel_used is 1000.
    auto used = outcome.fuel_used();
    // With tries, the fuel of them all: what the pair took to end so.
    line["fuel_used"] = used ? ordered_json(*used + pair.earlier_fuel) : ordered_json(nullptr);
    // The fuel recorded in `before` takes precedence. The budget asked for stands in only when
    // there is no such record, and null when neither is known.
    if (outcome.before)
        line["fuel_budget"] = outcome.before->fuel_remaining;
    else
        line["fuel_budget"] = identity.fuel ? ordered_json(*identity.fuel) : ordered_json(nullptr);
    line["max_flips"] = pair.max_flips ? ordered_json(*pair.max_flips) : ordered_json(nullptr);
    // With tries, the flips of them all, and the last try's apart.
    line["flips"] = outcome.flips && pair.earlier_flips
                        ? ordered_json(*outcome.flips + *pair.earlier_flips)
                        : ordered_json(nullptr);
    // Known more often than the total above, which needs the earlier tries' flips as well. With
    // 200 earlier flips and 500 in the last try, the two fields hold 700 and 500; with the earlier
    // ones unknown they hold null and 500.
    line["last_try_flips"] = outcome.flips ? ordered_json(*outcome.flips) : ordered_json(nullptr);
    line["solver"] = identity.solver ? ordered_json(*identity.solver) : ordered_json(nullptr);
    // Takes a pointer to a member so that the figures below share one test: when the outcome has
    // no `after`, all four are null together.
    auto figure = [&](auto member) {
        return outcome.after ? ordered_json((*outcome.after).*member) : ordered_json(nullptr);
    };
    line["runtime_signature"] = figure(&MeteringFigures::runtime_signature);
    line["total_memory_usage"] = figure(&MeteringFigures::total_memory_usage);
    line["curr_memory_usage"] = figure(&MeteringFigures::curr_memory_usage);
    line["max_memory_usage"] = figure(&MeteringFigures::max_memory_usage);
    line["num_reports"] = outcome.reports.size();
    line["reports_sha256"] = reports_digest(outcome);
    line["wall_seconds"] = outcome.wall_seconds;
    // The bare nullptr in this and similar lines becomes a JSON null, because the other arm of the
    // choice is an ordered_json.
    line["cpu_seconds"] = outcome.cpu_seconds ? ordered_json(*outcome.cpu_seconds) : nullptr;
    line["read_seconds"] = pair.read_seconds ? ordered_json(*pair.read_seconds) : nullptr;
    line["call_seconds"] = pair.call_seconds ? ordered_json(*pair.call_seconds) : nullptr;
    line["peak_rss_bytes"] =
        outcome.peak_rss_bytes ? ordered_json(*outcome.peak_rss_bytes) : nullptr;
    // A count of 0 is written as null, not as a number.
    line["processes"] = outcome.processes != 0 ? ordered_json(outcome.processes) : nullptr;
    line["memory_limit"] =
        identity.memory_limit ? ordered_json(*identity.memory_limit) : ordered_json(nullptr);
    line["timeout"] =
        identity.timeout_seconds ? ordered_json(*identity.timeout_seconds) : ordered_json(nullptr);
    line["cpu_limit"] = identity.cpu_limit_seconds ? ordered_json(*identity.cpu_limit_seconds)
                                                   : ordered_json(nullptr);
    line["limit_met"] = outcome.limit_met ? ordered_json(*outcome.limit_met) : nullptr;
    line["hyperparameters"] =
        identity.hyperparameters ? ordered_json(*identity.hyperparameters) : nullptr;
    line["hyperparameters_sha256"] =
        identity.hyperparameters ? ordered_json(sha256_hex(*identity.hyperparameters)) : nullptr;
    // Without max_tries these fields are absent, not null, as the rules for tries and last_seed do
    // not allow null. As an example, take three tries of which the first two used 400 fuel
    // together and the last one's fuel is unknown: fuel_used is null, tries is 3 and
    // finished_tries_fuel is 400.
    if (identity.max_tries) {
        line["max_tries"] = *identity.max_tries;
        line["tries"] = pair.tries;
        line["last_seed"] = seed_hex(pair.last_seed);
        // The fuel of the tries before the last, kept where the last one's
        // (a try that timed out) is not known.
        if (!used && pair.tries > 1) line["finished_tries_fuel"] = pair.earlier_fuel;
    }
    line["module"] = identity.module_path;
    line["module_sha256"] = identity.module_sha256;
    line["counting_sha256"] =
        identity.counting_sha256 ? ordered_json(*identity.counting_sha256) : nullptr;
    line["velk"] = identity.velk_build;
    // From here on a field is written only when it applies. Its rule in kFieldRules does not allow
    // null, so writing null instead would make check_result_line refuse the line when it is read
    // back.
    if (outcome.error) line["error"] = *outcome.error;
    if (outcome.printed_signature) line["signature"] = *outcome.printed_signature;
    if (outcome.signal_number) line["signal"] = signal_name(*outcome.signal_number);
    if (outcome.descendants_killed) line["descendants_killed"] = true;
    return line;
}

// Sets the same keys for both kinds of campaign, with null for what does not apply, so two results
// can be compared field by field without testing for missing keys. external_result_line_json
// copies its limits and module fields from here.
ordered_json campaign_fields(const CampaignIdentity &identity) {
    auto optional = [](const auto &value) {
        return value ? ordered_json(*value) : ordered_json(nullptr);
    };
    // A non-empty command is the only mark of an external campaign. It decides which group is
    // null: the module's path and digest, or the solver's command and digest.
    bool external = !identity.solver_command.empty();
    ordered_json fields;
    fields["module"] = external ? ordered_json(nullptr) : ordered_json(identity.module_path);
    fields["module_sha256"] =
        external ? ordered_json(nullptr) : ordered_json(identity.module_sha256);
    fields["counting_sha256"] = optional(identity.counting_sha256);
    fields["velk"] = identity.velk_build;
    fields["fuel_budget"] = optional(identity.fuel);
    fields["memory_limit"] = optional(identity.memory_limit);
    fields["timeout"] = optional(identity.timeout_seconds);
    fields["cpu_limit"] = optional(identity.cpu_limit_seconds);
    fields["hyperparameters"] = optional(identity.hyperparameters);
    fields["max_tries"] = optional(identity.max_tries);
    // A module's line has neither: null, as an external solver's line has
    // no module.
    fields["solver_command"] =
        external ? ordered_json(identity.solver_command) : ordered_json(nullptr);
    fields["solver_sha256"] =
        external ? ordered_json(identity.solver_sha256) : ordered_json(nullptr);
    // Follows its own optional and not `external`, since an external solver may have no other
    // files.
    fields["solver_files_sha256"] = optional(identity.solver_files_sha256);
    return fields;
}

namespace {

// The kinds of value a result line's fields hold.
enum class FieldKind {
    Text,      // a string
    Digest,    // 64 hexadecimal digits
    Count,     // a whole number, at least 0
    Integer,   // a whole number (a figure that may fall below 0)
    Seconds,   // a finite number from 0 to kMostSeconds
    Status,    // one of the solve statuses
    Flag,      // true or false
    LimitMet,  // "wall" or "cpu"
};

// More than any solve could have run: 317 years.
constexpr double kMostSeconds = 1e10;

// A rule speaks only about a field that is present: check_result_line skips an absent one.
// `nullable` has to agree with the writers, being true for a field they may set to null.
struct FieldRule {
    const char *name;
    FieldKind kind;
    // Whether null stands for a figure the solve's end left unknown.
    bool nullable;
};

// A field whose name is not listed passes unchecked. fuel_budget and two of the memory figures are
// of kind Integer, so they may be negative, while the other whole numbers may not. "seed" is held
// to the form of a digest because it too is 64 hexadecimal digits. "instance" may be null but
// "track" may not, which matches how result_line_json writes a generated challenge.
constexpr FieldRule kFieldRules[] = {
    {"set", FieldKind::Text, false},
    {"instance", FieldKind::Text, true},
    {"track", FieldKind::Text, false},
    {"instance_sha256", FieldKind::Digest, false},
    {"seed_number", FieldKind::Count, false},
    {"seed", FieldKind::Digest, false},
    {"status", FieldKind::Status, false},
    {"fuel_used", FieldKind::Count, true},
    {"fuel_budget", FieldKind::Integer, true},
    {"max_flips", FieldKind::Count, true},
    {"flips", FieldKind::Count, true},
    {"last_try_flips", FieldKind::Count, true},
    {"finished_tries_fuel", FieldKind::Count, false},
    {"solver", FieldKind::Text, true},
    {"runtime_signature", FieldKind::Count, true},
    {"total_memory_usage", FieldKind::Count, true},
    {"curr_memory_usage", FieldKind::Integer, true},
    {"max_memory_usage", FieldKind::Integer, true},
    {"num_reports", FieldKind::Count, true},
    {"reports_sha256", FieldKind::Digest, true},
    {"wall_seconds", FieldKind::Seconds, false},
    {"cpu_seconds", FieldKind::Seconds, true},
    {"read_seconds", FieldKind::Seconds, true},
    {"call_seconds", FieldKind::Seconds, true},
    {"peak_rss_bytes", FieldKind::Count, true},
    {"processes", FieldKind::Count, true},
    {"memory_limit", FieldKind::Count, true},
    {"timeout", FieldKind::Seconds, true},
    {"cpu_limit", FieldKind::Seconds, true},
    {"limit_met", FieldKind::LimitMet, true},
    {"hyperparameters", FieldKind::Text, true},
    {"max_tries", FieldKind::Count, true},
    {"tries", FieldKind::Count, false},
    {"last_seed", FieldKind::Digest, false},
    {"hyperparameters_sha256", FieldKind::Digest, true},
    {"module", FieldKind::Text, true},
    {"module_sha256", FieldKind::Text, true},
    {"counting_sha256", FieldKind::Digest, true},
    {"velk", FieldKind::Text, false},
    {"solver_command", FieldKind::Text, true},
    {"solver_program", FieldKind::Text, false},
    {"solver_sha256", FieldKind::Digest, true},
    {"solver_files_sha256", FieldKind::Digest, false},
    {"solver_profile", FieldKind::Text, true},
    {"solver_binary", FieldKind::Text, false},
    {"solver_seed", FieldKind::Count, true},
    {"note", FieldKind::Text, false},
    {"model", FieldKind::Text, true},
    {"error", FieldKind::Text, false},
    {"signature", FieldKind::Count, false},
    {"signal", FieldKind::Text, false},
    {"output_cut", FieldKind::Flag, false},
    {"descendants_killed", FieldKind::Flag, false},
};

// The type test comes first because get_ref throws on a value that is not a string. Upper and
// lower case digits both pass.
bool is_digest(const nlohmann::json &value) {
    if (!value.is_string()) return false;
    const std::string &text = value.get_ref<const std::string &>();
    return text.size() == 64 &&
           text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

bool is_status(const nlohmann::json &value) {
    if (!value.is_string()) return false;
    // Goes through the shared list of statuses, so one added there is accepted here and named in
    // the message of kind_problem with no change to this code.
    for (SolveStatus status : kSolveStatuses)
        if (value.get_ref<const std::string &>() == status_name(status)) return true;
    return false;
}

// What a field of `kind` must be, for a message; empty when `value` is one.
std::string kind_problem(FieldKind kind, const nlohmann::json &value) {
    switch (kind) {
        case FieldKind::Text:
            return value.is_string() ? "" : "a string";
        case FieldKind::Digest:
            return is_digest(value) ? "" : "64 hexadecimal digits";
        // The JSON parser stores a whole number without a minus sign as unsigned, and the second
        // test covers signed values set by code. Testing unsigned first also keeps a count above
        // the int64_t range from being converted and read as negative. So 7 passes, while -7 and
        // 7.0 are refused.
        case FieldKind::Count:
            return value.is_number_unsigned() ||
                           (value.is_number_integer() && value.get<int64_t>() >= 0)
                       ? ""
                       : "a whole number, at least 0";
        case FieldKind::Integer:
            // True for unsigned values as well, so 7 and -7 both pass; 7.0 is a floating-point
            // number and does not.
            return value.is_number_integer() ? "" : "a whole number";
        case FieldKind::Seconds: {
            // is_number must come first, since get<double> throws on other types. Both ends of the
            // range are allowed, and whole numbers count as seconds too.
            bool fits = value.is_number() && std::isfinite(value.get<double>()) &&
                        value.get<double>() >= 0 && value.get<double>() <= kMostSeconds;
            return fits ? "" : "a number of seconds from 0 to 10^10";
        }
        case FieldKind::Flag:
            return value.is_boolean() ? "" : "true or false";
        case FieldKind::LimitMet:
            return value == "wall" || value == "cpu" ? "" : "\"wall\" or \"cpu\"";
        case FieldKind::Status: {
            if (is_status(value)) return "";
            std::string names;
            for (SolveStatus status : kSolveStatuses)
                names += (names.empty() ? "" : ", ") + std::string(status_name(status));
            return "one of " + names;
        }
    }
    // Reached only by a kind that has no case above, which would then accept any value. A new
    // FieldKind therefore needs its own case.
    return "";
}

}  // namespace

// Stops at the first problem, so a message names a single field. The order matters: the object
// test comes before the lookups, then the required fields, then the kinds. Code that later reads
// "seed" as a string, such as PairLines::add, depends on this having passed.
void check_result_line(const nlohmann::json &line, const std::string &where) {
    if (!line.is_object()) throw InputError(where + ": a result line must be a JSON object.");
    for (const char *required : {"seed", "status", "wall_seconds"})
        if (!line.contains(required))
            throw InputError(where + ": a result line needs the field \"" + required + "\".");
    // Called only for its exception when neither "instance" nor "track" is a string; the name
    // itself is dropped.
    result_instance_name(line, where);
    for (const FieldRule &rule : kFieldRules) {
        auto field = line.find(rule.name);
        if (field == line.end() || (rule.nullable && field->is_null())) continue;
        // A null that its rule does not allow gets here and fails, as null is of no kind. A
        // "timeout" of -1 is reported as: must be a number of seconds from 0 to 10^10 or null, not
        // -1.
        std::string problem = kind_problem(rule.kind, *field);
        if (!problem.empty())
            throw InputError(where + ": the field \"" + rule.name + "\" must be " + problem +
                             (rule.nullable ? " or null" : "") + ", not " + escaped(field->dump()) +
                             ".");
    }
}

// Assigns the shared fields in the same order as result_line_json, so that lines of both kinds
// read alike, and puts null where an external program has no such figure. Here too `pair.instance`
// must point to an instance.
ordered_json external_result_line_json(const CampaignPair &pair, const ExternalOutcome &outcome,
                                       const CampaignIdentity &identity) {
    ordered_json line;
    const CampaignInstance &instance = *pair.instance;
    line["set"] = instance.set;
    line["instance"] = instance.name;
    line["instance_sha256"] = pair.instance_sha256;
    line["seed_number"] = pair.seed_number;
    line["seed"] = seed_hex(pair.seed);
    line["status"] = status_name(outcome.status);
    // What only a metered module has.
    for (const char *figure :
         {"fuel_used", "fuel_budget", "max_flips", "flips", "last_try_flips", "solver",
          "runtime_signature", "total_memory_usage", "curr_memory_usage", "max_memory_usage",
          "num_reports", "reports_sha256"})
        line[figure] = nullptr;
    // The flip limit asked for, and the flips the output gave (of all
    // tries, and of the last).
    line["max_flips"] = identity.max_flips ? ordered_json(*identity.max_flips) : nullptr;
    // The key already has its place from the loop above, so assigning it again changes the value
    // and not the order. As for a module, the total is null unless both the earlier and the last
    // flips are known.
    line["flips"] = outcome.flips && pair.earlier_flips
                        ? ordered_json(*outcome.flips + *pair.earlier_flips)
                        : ordered_json(nullptr);
    line["last_try_flips"] = outcome.flips ? ordered_json(*outcome.flips) : ordered_json(nullptr);
    line["wall_seconds"] = outcome.wall_seconds;
    // Always a number here, as is the peak memory below, whereas a module's outcome may lack
    // either.
    line["cpu_seconds"] = outcome.cpu_seconds;
    // The solver reads the file itself, within its own times.
    line["read_seconds"] = nullptr;
    line["call_seconds"] = nullptr;
    line["peak_rss_bytes"] = outcome.peak_memory_bytes;
    line["processes"] = outcome.processes != 0 ? ordered_json(outcome.processes) : nullptr;
    // Taking these from campaign_fields keeps the line in step with what that function returns for
    // the same identity. It has no hyperparameters_sha256, which the loop below therefore writes
    // as null.
    ordered_json campaign = campaign_fields(identity);
    line["memory_limit"] = campaign["memory_limit"];
    line["timeout"] = campaign["timeout"];
    line["cpu_limit"] = campaign["cpu_limit"];
    line["limit_met"] = outcome.limit_met ? ordered_json(*outcome.limit_met) : nullptr;
    // The campaign's fields, hyperparameters null: the module's alone.
    for (const char *field : {"hyperparameters", "hyperparameters_sha256", "module",
                              "module_sha256", "velk", "solver_command"})
        line[field] = campaign.contains(field) ? campaign[field] : ordered_json(nullptr);
    // There is no finished_tries_fuel here, since the line's fuel figures are all null.
    if (identity.max_tries) {
        line["max_tries"] = *identity.max_tries;
        line["tries"] = pair.tries;
        line["last_seed"] = seed_hex(pair.last_seed);
    }
    // The program's path goes under this name; "solver" keeps the null it got above.
    line["solver_program"] = identity.solver_program;
    line["solver_sha256"] = campaign["solver_sha256"];
    if (identity.solver_files_sha256) line["solver_files_sha256"] = *identity.solver_files_sha256;
    // The profile is null when there is none, but the binary on the next line is left out, as
    // their rules in kFieldRules differ in the same way.
    line["solver_profile"] =
        identity.solver_profile ? ordered_json(*identity.solver_profile) : ordered_json(nullptr);
    if (identity.solver_binary) line["solver_binary"] = *identity.solver_binary;
    line["solver_seed"] = pair.solver_seed ? ordered_json(*pair.solver_seed) : nullptr;
    line["model"] = outcome.model ? ordered_json(*outcome.model) : ordered_json(nullptr);
    // Absent when they do not apply, as at the end of a module's line, because their rules refuse
    // null.
    if (outcome.error) line["error"] = *outcome.error;
    if (outcome.note) line["note"] = *outcome.note;
    if (outcome.signal_number) line["signal"] = signal_name(*outcome.signal_number);
    if (outcome.output_cut) line["output_cut"] = true;
    if (outcome.descendants_killed) line["descendants_killed"] = true;
    return line;
}

// The names hold no comma or quote, so they are joined without csv_field. No line break is added
// here or in result_csv_row; ending the line is left to the caller.
std::string result_csv_header() {
    std::string header;
    for (const char *column : kColumns) {
        if (!header.empty()) header += ',';
        header += column;
    }
    return header;
}

std::string result_csv_row(const ordered_json &line) {
    std::string row;
    // A flag is needed because the row may still be empty after the first column. With no "set"
    // and the instance a, the row starts with ",a"; testing for an empty row instead would lose
    // that comma and shift the later values one column to the left.
    bool first = true;
    for (const char *column : kColumns) {
        if (!first) row += ',';
        first = false;
        auto field = line.find(column);
        // A missing field still has its comma from above, so each row has as many cells as the
        // header.
        if (field != line.end()) row += csv_field(*field);
    }
    return row;
}

// A string "instance" wins over a track. Null or another type falls through to "track", so a null
// instance with the track x gives "track x". `where` serves only the message.
std::string result_instance_name(const nlohmann::json &line, const std::string &where) {
    auto instance = line.find("instance");
    if (instance != line.end() && instance->is_string()) return instance->get<std::string>();
    auto track = line.find("track");
    if (track != line.end() && track->is_string()) return "track " + track->get<std::string>();
    throw InputError(where + ": a result line needs the field \"instance\" or \"track\".");
}

// Tests the seed itself, so that a line which has not been through check_result_line ends in an
// InputError naming its place and not in the JSON library's type error. Only the type is tested
// here, not the 64 digits.
std::string result_pair_key(const nlohmann::json &line, const std::string &where) {
    std::string instance = result_instance_name(line, where);
    auto seed = line.find("seed");
    if (seed == line.end() || !seed->is_string())
        throw InputError(where + ": the field \"seed\" must be a string.");
    return pair_key(instance, seed->get<std::string>());
}

}  // namespace velk::host
