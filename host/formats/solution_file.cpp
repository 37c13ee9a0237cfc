/*
 * Recognises which of several text forms holds an assignment and reads it into one value per
 * variable. parse_solution_file chooses the reader by content alone: a leading brace, then a
 * MiniSat status word, then lines that begin with c, s or v, and the Solution text last. The
 * value-line and MiniSat readers may leave variables unassigned, while the other two give each
 * variable they hold a truth value. Problems with the text are thrown as InputError naming the
 * source.
 */
#include "host/formats/solution_file.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <stdexcept>

#include "host/formats/competition_output.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/json_document.h"
#include "host/formats/out_of_memory.h"
#include "host/formats/solution_text.h"
#include "host/formats/text_words.h"

namespace velk::host {

namespace {

// Has no final period because both messages that use it append their own.
constexpr char kForms[] =
    "the forms velk reads are the Solution text, 'v' lines of a solver's output, a MiniSat "
    "result file ('SAT' then literals ended by 0) and the JSON of velk solve --json";

// The first word of the first line that has one.
std::string_view first_word(std::string_view text) {
    for (std::string_view line : lines_of(text)) {
        size_t position = 0;
        std::string_view word = next_word(line, position);
        if (!word.empty()) return word;
    }
    return {};
}

// One matching line anywhere is enough, so a file with foreign lines before its 'v' lines still
// reaches read_value_lines, which can name the line it did not expect.
bool is_competition_output(std::string_view text) {
    for (std::string_view line : lines_of(text)) {
        std::vector<std::string_view> words = words_of(line);
        if (!words.empty() && (words[0] == "v" || words[0] == "s" || words[0] == "c")) return true;
    }
    return false;
}

// The literals of an assignment, up to their final 0; variables they leave
// out stay unassigned.
class LiteralReader {
public:
    LiteralReader(const std::string &source, uint64_t max_variables)
        : source_(source), max_variables_(max_variables) {}

    // Reads the words of `line` from `first` on.
    void read(const std::vector<std::string_view> &words, size_t first, uint64_t line) {
        // Remembered for fail, so that a message about any word names the line it stands on.
        line_ = line;
        for (size_t i = first; i < words.size(); ++i) add(words[i]);
    }

    bool ended() const { return ended_; }
    // Moves the values out, so this is the last call on a reader; callers check ended() first.
    Assignment take(SolutionForm form) { return Assignment{std::move(values_), form}; }

private:
    [[noreturn]] void fail(const std::string &problem) const {
        throw InputError(source_ + " line " + std::to_string(line_) + ": " + problem + ".");
    }

    // Reading state carries over from line to line: once the final 0 is seen, any further word is
    // refused, even a second 0 on a later line.
    void add(std::string_view word) {
        if (ended_) fail("a literal follows the final 0 of the assignment");
        int64_t literal = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), literal);
        // The end check refuses words such as "12x". The range is symmetric, so -2147483648 is
        // refused although an int32_t holds it: its variable could not be written as a positive
        // literal.
        if (error != std::errc() || end != word.data() + word.size() || literal < -INT32_MAX ||
            literal > INT32_MAX)
            fail("'" + escaped(word) + "' is not a literal");
        if (literal == 0) {
            ended_ = true;
            return;
        }
        uint64_t variable = static_cast<uint64_t>(literal < 0 ? -literal : literal);
        // Checked before the vector grows, so one large literal cannot make it longer than the
        // challenge's variable count.
        if (variable > max_variables_)
            fail("the literal " + std::string(word) + " names a variable beyond the " +
                 std::to_string(max_variables_) + " of the challenge");
        // The vector reaches only as far as the highest variable named so far. Reading 3 and then
        // -1 leaves three entries: False, Unassigned, True.
        if (values_.size() < variable)
            allocate_or_explain(variable, "the assignment of " + source_,
                                [&] { values_.resize(variable, Value::Unassigned); });
        Value value = literal > 0 ? Value::True : Value::False;
        Value &slot = values_[variable - 1];
        // Repeating a literal is harmless; only the opposite sign for the same variable is an
        // error.
        if (slot != Value::Unassigned && slot != value)
            fail("variable " + std::to_string(variable) + " is given both values");
        slot = value;
    }

    // Held by reference, so the source string must outlive the reader.
    const std::string &source_;
    const uint64_t max_variables_;
    uint64_t line_ = 0;
    bool ended_ = false;
    std::vector<Value> values_;
};

// Read by the reader of a solver's output that batch uses, so that verify
// accepts what batch accepts: the first status line's claim, the model of
// the "v" lines; a final 0 may be left out when every variable is given.
Assignment read_value_lines(std::string_view text, const std::string &source,
                            uint64_t max_variables) {
    CompetitionOutputReader reader(max_variables, UINT64_MAX, "the assignment of " + source);
    reader.feed(text);
    reader.finish();
    const CompetitionAnswer &answer = reader.answer();
    auto at = [&](uint64_t line, const std::string &problem) {
        return InputError(source + " line " + std::to_string(line) + ": " + problem + ".");
    };
    // Pairs the status line with a second line that disagrees with it, so the user sees both
    // places.
    auto contradiction = [&](uint64_t other, const std::string &what) {
        return InputError(source + " contradicts itself: line " +
                          std::to_string(answer.status_line) + " reads '" + answer.status_text +
                          "', and line " + std::to_string(other) + " " + what + ".");
    };
    // The checks go from the kind of lines through the status to the values, and the first to fail
    // decides the message. A faulty literal is therefore reported only when the status and the
    // presence of 'v' lines allow an assignment at all.
    if (answer.first_foreign_line != 0)
        throw at(answer.first_foreign_line, "expected a 'c', 's' or 'v' line");
    if (answer.conflicting_status)
        throw contradiction(answer.conflicting_line, "reads '" + answer.conflicting_text + "'");
    // An unreadable status is an error only when no status was recognised.
    if (!answer.status && answer.unreadable_status)
        throw InputError(source + ": its status line 's " + *answer.unreadable_status +
                         "' is none of SATISFIABLE, UNSATISFIABLE and UNKNOWN.");
    // UNSATISFIABLE without values passes this check and ends at the missing 'v' lines below,
    // where the message quotes the status.
    if (answer.status == ClaimedStatus::Unsatisfiable && answer.has_values)
        throw contradiction(answer.first_value_line, "gives values");
    std::string said =
        answer.status ? " (its status line reads '" + answer.status_text + "')" : std::string();
    if (!answer.has_values)
        throw InputError(source + " holds no 'v' lines, so no assignment" + said + ".");
    if (answer.status == ClaimedStatus::Unknown)
        throw InputError(source + " claims no assignment" + said + ", whatever its 'v' lines say.");
    if (answer.value_fault) throw InputError(source + " " + *answer.value_fault + ".");
    // Without the final 0, a partial model cannot be told from a file that lost its end, so an
    // unassigned variable is accepted only when the 0 is there.
    bool every_variable_given = true;
    for (Value value : answer.values) every_variable_given &= value != Value::Unassigned;
    if (!answer.values_ended && !every_variable_given)
        throw InputError(source +
                         ": the value lines are not ended by 0 and leave variables out (is the "
                         "file cut short?).");
    return Assignment{answer.values, SolutionForm::ValueLines};
}

// MiniSat's result file: "SAT" then the literals ended by 0, or "UNSAT" or
// "INDET" alone.
Assignment read_minisat_result(std::string_view text, const std::string &source,
                               uint64_t max_variables) {
    LiteralReader literals(source, max_variables);
    std::string_view status;
    uint64_t number = 0;
    for (std::string_view line : lines_of(text)) {
        // Blank lines are counted too, so that reported numbers match the file.
        ++number;
        std::vector<std::string_view> words = words_of(line);
        if (words.empty()) continue;
        // The first word of the file is the status, and literals may follow on the same line: "SAT
        // 1 -2 0" is read from its second word on. Later lines are literals from their first word.
        if (status.empty()) {
            status = words[0];
            if (status != "SAT")
                throw InputError(source + " is a MiniSat result that reads '" +
                                 std::string(status) + "', so it holds no assignment.");
            literals.read(words, 1, number);
            continue;
        }
        literals.read(words, 0, number);
    }
    // A file holding just "SAT" ends here as well, since no 0 was read.
    if (!literals.ended())
        throw InputError(source +
                         ": the literals after 'SAT' are not ended by 0 (is the file cut short?).");
    return literals.take(SolutionForm::ValueLines);
}

Assignment read_solve_json(std::string_view text, const std::string &source) {
    nlohmann::json document = parse_json_document(text, source);
    // For a document that is not an object this is its end iterator, and the check below stops
    // before dereferencing it.
    auto reports = document.is_object() ? document.find("reports") : document.end();
    if (!document.is_object() || reports == document.end() || !reports->is_array())
        throw InputError(source +
                         " is JSON but not the output of 'velk solve --json' (no "
                         "\"reports\" array); " +
                         kForms + ".");
    // Must come before back(), which is undefined on an empty array.
    if (reports->empty()) throw InputError(source + " holds no report, so no assignment.");
    const nlohmann::json &last = reports->back();
    if (!last.is_string())
        throw InputError(source + ": the last report is not a string of 0 and 1.");
    Assignment assignment{{}, SolutionForm::SolveJson};
    // Character i is variable i + 1, so "101" makes variables 1 and 3 true and 2 false. The length
    // is not compared with the challenge here; verify_assignment does that.
    for (char c : last.get<std::string>()) {
        if (c != '0' && c != '1')
            throw InputError(source + ": the last report holds '" +
                             escaped(std::string_view(&c, 1)) + "', not only 0 and 1.");
        assignment.values.push_back(c == '1' ? Value::True : Value::False);
    }
    return assignment;
}

}  // namespace

Assignment parse_solution_file(std::string_view text, const std::string &source,
                               uint64_t max_variables) {
    size_t first = text.find_first_not_of(" \t\r\n\v\f");
    // A brace is not in the Base64 alphabet, so this test cannot divert a Solution text.
    if (first != std::string_view::npos && text[first] == '{') return read_solve_json(text, source);
    std::string_view word = first_word(text);
    // The whole first word is compared, so Base64 text that merely begins with "SAT" is not
    // mistaken for a MiniSat result.
    if (word == "SAT" || word == "UNSAT" || word == "INDET")
        return read_minisat_result(text, source, max_variables);
    if (is_competition_output(text)) return read_value_lines(text, source, max_variables);
    Assignment assignment{{}, SolutionForm::SolutionText};
    std::vector<uint8_t> values;
    try {
        values = parse_solution_text(text, source, max_variables);
    } catch (const std::invalid_argument &error) {
        // The final period is dropped so that the list of forms can continue the sentence. Other
        // kinds of exception pass through unchanged.
        std::string message = error.what();
        if (!message.empty() && message.back() == '.') message.pop_back();
        throw InputError(message + "; " + kForms + ".");
    }
    for (uint8_t value : values)
        assignment.values.push_back(value != 0 ? Value::True : Value::False);
    return assignment;
}

}  // namespace velk::host
