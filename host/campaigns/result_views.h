// What every view of result lines (summarize, compare, plot, report) does
// alike before it counts: it judges each claim against what else is known
// of its instance, keeps the instances asked for, and says what it did.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/campaigns/expected_answers.h"
#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_file.h"

namespace velk::host {

// What judge_claims changed, for the views' notes.
struct JudgedClaims {
    // Claims of unsatisfiability made "wrong": by a verified model of the
    // same instance (same instance_sha256) in any line read, and by an
    // expected answer of sat; and where the first of each was.
    uint64_t by_model = 0, by_expected = 0;
    std::string first_by_model, first_by_expected;
};

// Judges the claims of every line of `files` in place: a line claiming
// unsatisfiability ("unsatisfiable") becomes "wrong", its "error" saying
// why, when any line of `files` holds a verified model ("satisfied") of
// the same instance, or when `expected` knows the instance satisfiable.
// A verified model of an instance `expected` gives as unsatisfiable proves
// the expectation wrong: throws InputError naming both.
JudgedClaims judge_claims(const std::vector<std::vector<ResultLine> *> &files,
                          const ExpectedAnswers &expected);

// Which instances a view shows.
struct InstanceSelection {
    // A shell pattern (fnmatch; '*' crosses '/') that the instance's name
    // (its path, or "track " and the track) or its file name matches.
    std::optional<std::string> instances;
    // Instance sets by name, as the lines record them or as the views show
    // them (relative to the sets' common folder, short_set_names).
    std::vector<std::string> sets;
    // Leave out the instances known to be unsatisfiable (--only sat).
    bool only_satisfiable = false;

    bool any() const { return instances || !sets.empty() || only_satisfiable; }
};

// The lines of the selected instances, `all_sets` being the sets of every
// line the view read. Throws InputError when the selection names a set
// none of them is.
std::vector<ResultLine> select_lines(std::vector<ResultLine> lines,
                                     const InstanceSelection &selection,
                                     const ExpectedAnswers &expected,
                                     const std::vector<std::string> &all_sets);

// The selection as its options read ("--instances 'uf50*', --only sat").
std::string selection_text(const InstanceSelection &selection);

// The names the views show for instance sets: each relative to the folder
// all of them share ("../inst/uf50" and "../inst/uf100" show as "uf50" and
// "uf100"; a single set shows as its last folder), "" staying "".
std::map<std::string, std::string> short_set_names(const std::vector<std::string> &sets);

// The sets of `lines` in the order they first appear.
std::vector<std::string> sets_of(const std::vector<ResultLine> &lines);

// The notes a view prints on standard error after judging and selecting:
// what judge_claims made wrong, and how the claims of unsatisfiability
// left among `shown` count under `rule`.
std::vector<std::string> view_notes(const JudgedClaims &judged,
                                    const std::vector<const ResultLine *> &shown, SolvedRule rule);

}  // namespace velk::host
