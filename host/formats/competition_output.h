// Reading a solver's standard output in the form of the satisfiability
// competition as it arrives, in pieces, holding only what it says: the
// status line ("s SATISFIABLE", "s UNSATISFIABLE", "s UNKNOWN") and the
// model of its "v" lines, never the text itself. Comment lines ("c") and
// blank lines are skipped; any other line is counted as foreign.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/variable_value.h"

namespace velk::host {

enum class ClaimedStatus { Satisfiable, Unsatisfiable, Unknown };

// What a solver's profile (or its user) adds to the reading of its output,
// for solvers that say more, or say it otherwise, than the competition's
// lines. Each pattern is matched against a line as printed (cut at 1 KiB),
// never against a "v" line.
struct OutputPatterns {
    // A line this finds gives the run's flips: its first capture group, a
    // whole number; the last such line counts.
    std::optional<std::regex> flips;
    // Lines that claim a status: the whole line (blanks at its ends left
    // out) matches the pattern. Taken as a status line's claim would be,
    // before the "s" line's own reading ("s CURRENT BEST" may claim
    // unknown).
    std::vector<std::pair<std::regex, ClaimedStatus>> claims;
    // Lines of literals without the "v" are value lines too.
    bool bare_values = false;
};

// What a solver's output said, once read to its end (or its cut).
struct CompetitionAnswer {
    // The status line's claim; absent without one.
    std::optional<ClaimedStatus> status;
    // Set when two status lines claim different things.
    bool conflicting_status = false;
    // A status line that is none of the three, escaped and cut short.
    std::optional<std::string> unreadable_status;
    // Whether any "v" line came, and whether their literals ended with 0.
    bool has_values = false;
    bool values_ended = false;
    // The model, one value per variable of the challenge: the literals'
    // values, unassigned where they left a variable out.
    std::vector<Value> values;
    // Why the "v" lines are no model (a word that is no literal, a variable
    // beyond the challenge's, both values for one variable, a literal
    // after the final 0), with its line: the first such fault.
    std::optional<std::string> value_fault;
    // Lines that are no "c", "s" or "v" line, nor blank, and the first of
    // them (0 for none).
    uint64_t foreign_lines = 0;
    uint64_t first_foreign_line = 0;
    // Where the claim was read, for messages (lines counted from 1, 0 for
    // none): the first status line and its text ("s ..." escaped, cut
    // short), the first status line that contradicts it and its text, and
    // the first "v" line.
    uint64_t status_line = 0;
    std::string status_text;
    uint64_t conflicting_line = 0;
    std::string conflicting_text;
    uint64_t first_value_line = 0;
    // The flips that a line matching OutputPatterns::flips gave, the
    // last one's.
    std::optional<uint64_t> flips;
    // Bytes read; and whether reading stopped at the bound.
    uint64_t bytes = 0;
    bool cut = false;
};

class CompetitionOutputReader {
public:
    // `num_variables` bounds the literals; past `byte_limit` bytes the
    // reader stops, sets `cut` and ignores the rest. `model_name` names the
    // model in the message of an allocation the machine refuses.
    CompetitionOutputReader(uint64_t num_variables, uint64_t byte_limit,
                            std::string model_name = "a solver's model",
                            std::shared_ptr<const OutputPatterns> patterns = nullptr);

    // Reads the next piece of the output. False once cut.
    bool feed(std::string_view piece);
    // Ends the output: a last line without its line break counts.
    void finish();

    const CompetitionAnswer &answer() const { return answer_; }

private:
    enum class Line { Start, FirstWord, Comment, Status, Values, Foreign };
    void end_line();
    void append_to_word(char c);
    void end_word();
    void add_literal(std::string_view word);
    void value_fault(const std::string &problem);
    void start_values();
    // The patterns' reading of the line just ended; true when it claimed.
    bool match_patterns();
    void claim(ClaimedStatus claim, const std::string &shown);

    uint64_t num_variables_;
    uint64_t byte_limit_;
    std::string model_name_;
    CompetitionAnswer answer_;
    Line line_ = Line::Start;
    uint64_t line_number_ = 1;
    // The word being read (bounded: a longer one is no literal) and the
    // status line's text (bounded).
    std::string word_;
    bool word_too_long_ = false;
    std::string status_text_;
    std::shared_ptr<const OutputPatterns> patterns_;
    // The line being read, for the patterns (bounded).
    std::string line_text_;
};

}  // namespace velk::host
