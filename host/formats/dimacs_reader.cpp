#include "host/formats/dimacs_reader.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/formats/escaped_text.h"
#include "host/formats/out_of_memory.h"
#include "host/formats/seed_text.h"
#include "host/formats/text_words.h"

namespace velk::host {

namespace {

template <class T>
std::optional<T> parse_integer(std::string_view word) {
    T value{};
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

class DimacsParser {
public:
    DimacsParser(std::string_view text, const std::string &source) : text_(text), source_(source) {}

    ChallengeValue parse() {
        if (text_.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos)
            throw std::invalid_argument(source_ + ": the file is empty.");
        size_t position = 0;
        while (position < text_.size()) {
            size_t end = text_.find('\n', position);
            if (end == std::string_view::npos) end = text_.size();
            ++line_number_;
            if (!read_line(text_.substr(position, end - position))) break;
            position = end + 1;
        }
        finish();
        return std::move(challenge_);
    }

private:
    [[noreturn]] void fail(const std::string &problem, uint64_t line) const {
        throw std::invalid_argument(source_ + " line " + std::to_string(line) + ": " + problem +
                                    ".");
    }
    [[noreturn]] void fail(const std::string &problem) const { fail(problem, line_number_); }

    // False when the line ends the formula.
    bool read_line(std::string_view line) {
        size_t first = 0;
        while (first < line.size() && is_blank(line[first])) ++first;
        if (first == line.size()) return true;
        switch (line[first]) {
            case 'c':
                read_comment(line);
                return true;
            case 'p':
                read_header(line);
                return true;
            case '%':
                return false;
            default:
                read_literals(line);
                return true;
        }
    }

    // Only a well-formed "c seed <64 hex digits>" line is a seed; any other
    // comment, "c seed 12345" included, is a comment.
    void read_comment(std::string_view line) {
        std::vector<std::string_view> words = words_of(line);
        if (words.size() != 3 || words[0] != "c" || words[1] != "seed") return;
        Seed seed{};
        try {
            seed = parse_seed_hex(words[2]);
        } catch (const std::invalid_argument &) {
            return;
        }
        if (seed_line_ != 0)
            fail("a second 'c seed' line (the first is line " + std::to_string(seed_line_) + ")");
        challenge_.seed = seed;
        seed_line_ = line_number_;
    }

    void read_header(std::string_view line) {
        if (header_line_ != 0)
            fail("a second 'p cnf' header (the first is line " + std::to_string(header_line_) +
                 ")");
        std::vector<std::string_view> words = words_of(line);
        if (words.size() != 4 || words[0] != "p" || words[1] != "cnf")
            fail("the header must read 'p cnf VARIABLES CLAUSES'");
        auto variables = parse_integer<uint64_t>(words[2]);
        if (!variables)
            fail("the variable count '" + escaped(words[2]) + "' is not a non-negative integer");
        auto clauses = parse_integer<uint64_t>(words[3]);
        if (!clauses)
            fail("the clause count '" + escaped(words[3]) + "' is not a non-negative integer");
        if (*variables > kMaxVariables)
            fail("the variable count " + std::string(words[2]) +
                 " is beyond the most a challenge may have, " + std::to_string(kMaxVariables));
        header_line_ = line_number_;
        challenge_.num_variables = *variables;
        declared_clauses_ = *clauses;
        // A header may promise more than the file can hold: reserve no more
        // than the text could carry (two bytes per clause at the least).
        uint64_t room = std::min<uint64_t>(declared_clauses_, text_.size() / 2);
        allocate_or_explain(room * sizeof(std::vector<int32_t>),
                            "room for the " + std::to_string(room) + " clauses of " + source_,
                            [&] { challenge_.clauses.reserve(room); });
    }

    void read_literals(std::string_view line) {
        size_t position = 0;
        for (std::string_view word = next_word(line, position); !word.empty();
             word = next_word(line, position)) {
            auto literal = parse_integer<int64_t>(word);
            if (!literal)
                fail("'" + escaped(word) + "' is neither an integer literal nor a 'c' or 'p' line");
            if (header_line_ == 0) fail("a clause comes before the 'p cnf' header");
            if (*literal == 0) {
                end_clause();
                continue;
            }
            uint64_t variable = *literal < 0 ? 0 - static_cast<uint64_t>(*literal)
                                             : static_cast<uint64_t>(*literal);
            if (variable > challenge_.num_variables)
                fail("the literal " + std::string(word) + " names a variable beyond the " +
                     std::to_string(challenge_.num_variables) + " of the header");
            if (!clause_open_) {
                if (challenge_.clauses.size() == declared_clauses_)
                    fail("more clauses than the " + std::to_string(declared_clauses_) +
                         " the header announces");
                challenge_.clauses.emplace_back();
                clause_open_ = true;
            }
            challenge_.clauses.back().push_back(static_cast<int32_t>(*literal));
        }
    }

    void end_clause() {
        if (!clause_open_) {
            // A bare 0 is an empty clause.
            if (challenge_.clauses.size() == declared_clauses_)
                fail("more clauses than the " + std::to_string(declared_clauses_) +
                     " the header announces");
            challenge_.clauses.emplace_back();
        }
        clause_open_ = false;
    }

    void finish() {
        if (header_line_ == 0)
            throw std::invalid_argument(source_ +
                                        ": there is no 'p cnf VARIABLES CLAUSES' header.");
        if (clause_open_) fail("the last clause is not ended by 0");
        if (challenge_.clauses.size() != declared_clauses_)
            fail("the header announces " + std::to_string(declared_clauses_) +
                     " clauses but the file holds " + std::to_string(challenge_.clauses.size()),
                 header_line_);
    }

    std::string_view text_;
    const std::string &source_;
    uint64_t line_number_ = 0;
    uint64_t header_line_ = 0;
    uint64_t seed_line_ = 0;
    uint64_t declared_clauses_ = 0;
    bool clause_open_ = false;
    ChallengeValue challenge_;
};

}  // namespace

ChallengeValue parse_dimacs(std::string_view text, const std::string &source) {
    return DimacsParser(text, source).parse();
}

}  // namespace velk::host
