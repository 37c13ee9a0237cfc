/*
 * Turns the lines read from result files into what a view counts. Claims of unsatisfiability that
 * a verified model or an expected answer contradicts are rewritten in place, lines are filtered by
 * instance, set and expected answer, and notes then report what was rewritten and what is left
 * unchecked. The order matters: the notes count the claims still standing, so judging has to come
 * before them. The filter accepts a set by its recorded name or by its shortened one.
 */
#include "host/campaigns/result_views.h"

#include <fnmatch.h>

#include <algorithm>
#include <set>

#include "host/campaigns/result_line.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

// A missing field and a field that is not a string both read as "", so callers need no check of
// the JSON type.
std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// Empty components are dropped: "../inst//uf50/" gives "..", "inst" and "uf50".
std::vector<std::string> components_of(const std::string &path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// The pattern is tried on the whole name and then on the part after the last slash: "uf50*" fits
// "inst/uf50-01.cnf" only by the second try.
bool matches(const std::string &pattern, const std::string &name) {
    size_t slash = name.find_last_of('/');
    std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    return fnmatch(pattern.c_str(), name.c_str(), 0) == 0 ||
           fnmatch(pattern.c_str(), file.c_str(), 0) == 0;
}

std::string plural(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

JudgedClaims judge_claims(const std::vector<std::vector<ResultLine> *> &files,
                          const ExpectedAnswers &expected) {
    // The instances some line holds a verified model of, and the first such line.
    std::map<std::string, std::string> modelled;
    // All models are gathered before any claim is judged, so a claim in the first file is also
    // contradicted by a model in the last.
    for (const std::vector<ResultLine> *file : files)
        for (const ResultLine &line : *file) {
            if (text_of(line.value, "status") != "satisfied") continue;
            if (expected.of(line.value) == ExpectedAnswer::Unsatisfiable)
                throw InputError(line.where + " holds a verified model of " +
                                 escaped(result_instance_name(line.value, line.where)) +
                                 ", which " + expected.source_of(line.value) +
                                 " gives as unsat: the expected answer is wrong.");
            std::string digest = text_of(line.value, "instance_sha256");
            // A line without a digest is left out; otherwise all such lines would count as one
            // instance. try_emplace keeps the first line found for a digest.
            if (!digest.empty()) modelled.try_emplace(digest, line.where);
        }
    JudgedClaims judged;
    for (std::vector<ResultLine> *file : files)
        for (ResultLine &line : *file) {
            if (text_of(line.value, "status") != "unsatisfiable") continue;
            auto model = modelled.find(text_of(line.value, "instance_sha256"));
            std::string why;
            if (model != modelled.end()) {
                why = "it claims unsatisfiability, and " + model->second +
                      " holds a verified model of the same instance";
                // The old count is tested, so just the first contradicted claim records its place.
                // The model is looked up before the expected answer, so a claim that both
                // contradict is counted once, here.
                if (judged.by_model++ == 0) judged.first_by_model = line.where;
            } else if (expected.of(line.value) == ExpectedAnswer::Satisfiable) {
                why = "it claims unsatisfiability, and " + expected.source_of(line.value) +
                      " gives the instance as sat";
                if (judged.by_expected++ == 0) judged.first_by_expected = line.where;
            } else {
                continue;
            }
            // The changed status takes the line out of the unchecked claims that view_notes counts
            // later.
            line.value["status"] = kWrongStatus;
            line.value["error"] = why;
        }
    return judged;
}

std::vector<std::string> sets_of(const std::vector<ResultLine> &lines) {
    std::vector<std::string> sets;
    std::set<std::string> seen;
    for (const ResultLine &line : lines) {
        std::string set = text_of(line.value, "set");
        // Lines that record no set share the set "", which is listed like any other.
        if (seen.insert(set).second) sets.push_back(set);
    }
    return sets;
}

std::map<std::string, std::string> short_set_names(const std::vector<std::string> &sets) {
    // The leading folders every set shares, never a set's own last name.
    std::vector<std::vector<std::string>> parts;
    size_t common = 0;
    for (const std::string &set : sets) {
        if (set.empty()) continue;
        parts.push_back(components_of(set));
        const std::vector<std::string> &first = parts.front(), &these = parts.back();
        // For "a/b" and "a/b/c" the limits are 1 and 2, common ends at 1, and the names shown are
        // "b" and "b/c".
        size_t limit = these.empty() ? 0 : these.size() - 1;
        if (parts.size() == 1) {
            common = limit;
            continue;
        }
        size_t shared = 0;
        while (shared < common && shared < limit && first[shared] == these[shared]) ++shared;
        // Common can only shrink. Comparing with the first set is enough, because the sets before
        // this one agree with it on those leading components.
        common = shared;
    }
    std::map<std::string, std::string> names;
    size_t next = 0;
    for (const std::string &set : sets) {
        if (set.empty()) {
            names[set] = set;
            continue;
        }
        // parts has no entry for an empty set, so next advances just for the others and the two
        // lists stay in step.
        const std::vector<std::string> &these = parts[next++];
        std::string name;
        for (size_t i = common; i < these.size(); ++i) name += (name.empty() ? "" : "/") + these[i];
        // A set made of slashes alone has no components and is shown as it is recorded.
        names[set] = name.empty() ? set : name;
    }
    return names;
}

std::vector<ResultLine> select_lines(std::vector<ResultLine> lines,
                                     const InstanceSelection &selection,
                                     const ExpectedAnswers &expected,
                                     const std::vector<std::string> &all_sets) {
    if (!selection.any()) return lines;
    std::map<std::string, std::string> short_names = short_set_names(all_sets);
    std::set<std::string> chosen_sets;
    for (const std::string &name : selection.sets) {
        bool found = false;
        // A name can equal one set as recorded and another as shown; both are then chosen.
        for (const auto &[set, shown] : short_names)
            if (name == set || name == shown) {
                chosen_sets.insert(set);
                found = true;
            }
        if (!found) {
            std::string listed;
            for (const std::string &set : all_sets)
                listed += (listed.empty() ? "'" : ", '") + escaped(short_names[set]) + "'";
            throw InputError("--sets: no line is of the set '" + escaped(name) +
                             "'; the sets are " + (listed.empty() ? "none" : listed) + ".");
        }
    }
    std::vector<ResultLine> kept;
    for (ResultLine &line : lines) {
        // chosen_sets is empty only when no set was asked for, since an unknown name has thrown
        // above.
        if (!chosen_sets.empty() && !chosen_sets.count(text_of(line.value, "set"))) continue;
        if (selection.instances &&
            !matches(*selection.instances, result_instance_name(line.value, line.where)))
            continue;
        // An instance with no known answer stays; only one expected to be unsatisfiable is left
        // out.
        if (selection.only_satisfiable && expected.of(line.value) == ExpectedAnswer::Unsatisfiable)
            continue;
        // The vector was taken by value, so its lines can be moved out rather than copied with
        // their JSON.
        kept.push_back(std::move(line));
    }
    return kept;
}

std::string selection_text(const InstanceSelection &selection) {
    std::string asked;
    auto add = [&asked](const std::string &text) { asked += (asked.empty() ? "" : ", ") + text; };
    if (selection.instances) add("--instances '" + escaped(*selection.instances) + "'");
    if (!selection.sets.empty()) {
        std::string sets;
        // Several sets become one comma-separated argument, as in --sets 'uf50,uf100'.
        for (const std::string &set : selection.sets) sets += (sets.empty() ? "" : ",") + set;
        add("--sets '" + escaped(sets) + "'");
    }
    if (selection.only_satisfiable) add("--only sat");
    return asked;
}

std::vector<std::string> view_notes(const JudgedClaims &judged,
                                    const std::vector<const ResultLine *> &shown, SolvedRule rule) {
    std::vector<std::string> notes;
    if (judged.by_model != 0)
        notes.push_back(plural(judged.by_model, "claim", "claims") +
                        " of unsatisfiability counted wrong: a verified model of the same "
                        "instance contradicts them (the first at " +
                        judged.first_by_model + ").");
    if (judged.by_expected != 0)
        notes.push_back(plural(judged.by_expected, "claim", "claims") +
                        " of unsatisfiability counted wrong: the expected answer is sat (the "
                        "first at " +
                        judged.first_by_expected + ").");
    // Claims judged wrong no longer have this status, so no claim is counted in two notes. Each
    // comparison adds 0 or 1.
    uint64_t unchecked = 0;
    for (const ResultLine *line : shown)
        unchecked += text_of(line->value, "status") == "unsatisfiable";
    if (unchecked != 0)
        notes.push_back(plural(unchecked, "claim", "claims") +
                        " of unsatisfiability, which velk cannot check, " +
                        (rule == SolvedRule::Satisfiable
                             ? "not counted solved (--solved sat+unsat counts them)."
                             : "counted solved (--solved sat+unsat)."));
    return notes;
}

}  // namespace velk::host
