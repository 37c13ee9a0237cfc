/*
 * Reads a solver's output one character at a time through a small state machine, so that a piece
 * may end anywhere, even inside a word. feed() tells a line's kind from its first word; words of
 * value lines pass through end_word() to add_literal(), while status text is gathered and judged
 * in end_line(). With patterns set, the text of other lines is kept too, and match_patterns() is
 * asked before end_line() judges them. Results gather in answer_. finish() must follow the last
 * piece, since a last line without its line break is otherwise left unjudged.
 */
#include "host/formats/competition_output.h"

#include <charconv>
#include <utility>

#include "host/formats/escaped_text.h"
#include "host/formats/out_of_memory.h"
#include "host/formats/text_words.h"

namespace velk::host {

namespace {

// Longer words are no literal and no line kind; longer status lines are
// none of the three. Both keep what the reader holds bounded.
constexpr size_t kLongestWord = 24;
constexpr size_t kLongestStatus = 64;
// The most of a line that the patterns see.
constexpr size_t kLongestPatternLine = 1024;

// Judges by one character alone: with bare_values, "3 restarts" is a value line, and "restarts"
// then becomes its fault.
bool starts_literal(char c) { return (c >= '0' && c <= '9') || c == '-'; }

// Text of blanks alone gives an empty view, since the second loop stops at `first`. The view
// points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    size_t first = 0, last = text.size();
    while (first < last && is_blank(text[first])) ++first;
    while (last > first && is_blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

CompetitionOutputReader::CompetitionOutputReader(uint64_t num_variables, uint64_t byte_limit,
                                                 std::string model_name,
                                                 std::shared_ptr<const OutputPatterns> patterns)
    : num_variables_(num_variables),
      byte_limit_(byte_limit),
      model_name_(std::move(model_name)),
      patterns_(std::move(patterns)) {}

void CompetitionOutputReader::start_values() {
    line_ = Line::Values;
    // Later value lines go on filling the same model, so "v 1" and "v -2 0" on two lines make one
    // answer.
    if (answer_.has_values) return;
    answer_.has_values = true;
    answer_.first_value_line = line_number_;
    // The model is allocated at the first value line, so output without one costs no memory for
    // it. From here on values has num_variables_ entries, which add_literal() relies on when it
    // indexes.
    allocate_or_explain(num_variables_, model_name_,
                        [&] { answer_.values.assign(num_variables_, Value::Unassigned); });
}

bool CompetitionOutputReader::feed(std::string_view piece) {
    // This also turns away the line break from finish(), so a word split by the cut is never taken
    // as a shorter one: "12" left of "123" stays unread.
    if (answer_.cut) return false;
    // bytes never exceeds byte_limit_, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes read, a piece of 5 is shortened to 2.
    if (piece.size() > byte_limit_ - answer_.bytes) {
        piece = piece.substr(0, byte_limit_ - answer_.bytes);
        answer_.cut = true;
    }
    answer_.bytes += piece.size();
    for (char c : piece) {
        bool blank = is_blank(c);
        if (patterns_ && line_ != Line::Values && c != '\n' &&
            line_text_.size() < kLongestPatternLine)
            line_text_ += c;
        switch (line_) {
            case Line::Start:
                if (c == '\n') {
                    end_line();
                } else if (patterns_ && patterns_->bare_values && starts_literal(c)) {
                    start_values();
                    // This character already belongs to the first literal; for a "v" line the word
                    // is dropped instead.
                    word_.assign(1, c);
                } else if (!blank) {
                    word_.assign(1, c);
                    line_ = Line::FirstWord;
                }
                break;
            case Line::FirstWord:
                // The kind is settled only at the blank or line break after the word, so "vx" is
                // foreign and not a value line.
                if (c != '\n' && !blank) {
                    append_to_word(c);
                    break;
                }
                if (word_too_long_)
                    line_ = Line::Foreign;
                else if (word_ == "c")
                    line_ = Line::Comment;
                else if (word_ == "s")
                    line_ = Line::Status;
                else if (word_ == "v")
                    start_values();
                else
                    line_ = Line::Foreign;
                word_.clear();
                word_too_long_ = false;
                // A line of one word ends with the character that ended the word, so the line must
                // be closed here too.
                if (c == '\n') end_line();
                break;
            case Line::Status:
                // One character beyond kLongestStatus is kept, by which end_line() can tell a
                // longer text and mark it with "...".
                if (c == '\n')
                    end_line();
                else if (status_text_.size() <= kLongestStatus)
                    status_text_ += c;
                break;
            case Line::Values:
                if (c != '\n' && !blank) {
                    append_to_word(c);
                    break;
                }
                // The word goes first: its fault message needs line_number_ before end_line()
                // advances it.
                end_word();
                if (c == '\n') end_line();
                break;
            case Line::Comment:
            case Line::Foreign:
                if (c == '\n') end_line();
                break;
        }
    }
    return !answer_.cut;
}

void CompetitionOutputReader::finish() {
    if (line_ == Line::Start) return;
    feed("\n");
}

// A word longer than any the output may hold is not kept, only marked, so
// that a flood without blanks holds no memory.
void CompetitionOutputReader::append_to_word(char c) {
    // A word of 24 characters is kept whole and the 25th sets the mark. The longest 64-bit literal
    // has 20 characters with its sign.
    if (word_.size() < kLongestWord)
        word_ += c;
    else
        word_too_long_ = true;
}

void CompetitionOutputReader::end_word() {
    // Runs of blanks and the end of a line arrive here without a word.
    if (word_.empty() && !word_too_long_) return;
    if (word_too_long_)
        value_fault("'" + escaped(word_) + "...' is not a literal");
    else
        add_literal(word_);
    word_.clear();
    word_too_long_ = false;
}

void CompetitionOutputReader::claim(ClaimedStatus claim, const std::string &shown) {
    if (answer_.status && *answer_.status != claim) {
        if (!answer_.conflicting_status) {
            answer_.conflicting_line = line_number_;
            answer_.conflicting_text = shown;
        }
        answer_.conflicting_status = true;
    } else if (!answer_.status) {
        answer_.status = claim;
        answer_.status_line = line_number_;
        answer_.status_text = shown;
    }
}

bool CompetitionOutputReader::match_patterns() {
    std::string_view text = trimmed(line_text_);
    if (patterns_->flips) {
        std::match_results<std::string_view::const_iterator> found;
        // The flips pattern may match anywhere in the line, whereas the claims below must match
        // all of it.
        if (std::regex_search(text.begin(), text.end(), found, *patterns_->flips) &&
            found.size() > 1) {
            uint64_t flips = 0;
            std::string digits = found[1].str();
            // The whole group must be a number that fits 64 bits; "12k" or "-5" leaves the earlier
            // flips in place.
            auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), flips);
            if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty())
                answer_.flips = flips;
        }
    }
    // The first pattern that matches decides, so the order of claims matters.
    for (const auto &[pattern, claimed] : patterns_->claims)
        if (std::regex_match(text.begin(), text.end(), pattern)) {
            claim(claimed, escaped(text.substr(0, kLongestStatus)) +
                               (text.size() > kLongestStatus ? "..." : ""));
            return true;
        }
    return false;
}

void CompetitionOutputReader::end_line() {
    bool claimed = patterns_ && line_ != Line::Values && match_patterns();
    line_text_.clear();
    if (claimed) {
        // Without this, the next status line would be appended to the text of this one.
        status_text_.clear();
        line_ = Line::Start;
        ++line_number_;
        return;
    }
    // The count rises for foreign lines only, and the comparison holds just for the first of them.
    if (line_ == Line::Foreign && answer_.foreign_lines++ == 0)
        answer_.first_foreign_line = line_number_;
    if (line_ == Line::Status) {
        std::string_view text = trimmed(status_text_);
        std::string shown = "s " + escaped(text.substr(0, kLongestStatus)) +
                            (text.size() > kLongestStatus ? "..." : "");
        std::optional<ClaimedStatus> claim;
        if (text == "SATISFIABLE")
            claim = ClaimedStatus::Satisfiable;
        else if (text == "UNSATISFIABLE")
            claim = ClaimedStatus::Unsatisfiable;
        else if (text == "UNKNOWN")
            claim = ClaimedStatus::Unknown;
        if (!claim) {
            if (!answer_.unreadable_status)
                answer_.unreadable_status = escaped(text.substr(0, kLongestStatus)) +
                                            (text.size() > kLongestStatus ? "..." : "");
        } else {
            // The local `claim` hides the method of that name, hence `this->`.
            this->claim(*claim, shown);
        }
        status_text_.clear();
    }
    line_ = Line::Start;
    // Advanced last, because everything recorded above refers to the line just ended.
    ++line_number_;
}

void CompetitionOutputReader::value_fault(const std::string &problem) {
    if (!answer_.value_fault)
        answer_.value_fault = "line " + std::to_string(line_number_) + ": " + problem;
}

void CompetitionOutputReader::add_literal(std::string_view word) {
    if (answer_.value_fault) return;
    // Tested before parsing, so a second 0 is a fault as well.
    if (answer_.values_ended) return value_fault("a literal follows the final 0 of the model");
    int64_t literal = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), literal);
    // Catches "12x", where parsing stops early, and numbers too large for 64 bits.
    if (error != std::errc() || end != word.data() + word.size())
        return value_fault("'" + escaped(word) + "' is not a literal");
    if (literal == 0) {
        answer_.values_ended = true;
        return;
    }
    // Negating in unsigned arithmetic also works for the smallest int64_t, whose negation would
    // overflow. For -5 it gives 5.
    uint64_t variable = literal < 0 ? 0 - static_cast<uint64_t>(literal) : uint64_t(literal);
    if (variable > num_variables_)
        return value_fault("the literal " + std::string(word) + " names a variable beyond the " +
                           std::to_string(num_variables_) + " of the instance");
    Value value = literal > 0 ? Value::True : Value::False;
    Value &slot = answer_.values[variable - 1];
    // Repeating a literal is harmless. With -3 read before, values[2] is False, and a later 3 is a
    // fault.
    if (slot != Value::Unassigned && slot != value)
        return value_fault("variable " + std::to_string(variable) + " is given both values");
    slot = value;
}

}  // namespace velk::host
