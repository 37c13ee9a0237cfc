#include "host/formats/dimacs_reader.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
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
            throw InputError(source_ + ": the file is empty.");
        const char *const end = text_.data() + text_.size();
        const char *line = text_.data();
        while (line != end) {
            ++line_number_;
            const char *first = line;
            while (first != end && is_blank(*first)) ++first;
            if (first == end) break;
            if (*first != 'c' && *first != 'p' && *first != '%') {
                // A blank line too: its first byte is its end.
                line = *first == '\n' ? first + 1 : read_literal_line(first);
                continue;
            }
            if (*first == '%') break;
            const void *found = std::memchr(first, '\n', static_cast<size_t>(end - first));
            const char *line_end = found != nullptr ? static_cast<const char *>(found) : end;
            std::string_view text(line, static_cast<size_t>(line_end - line));
            if (*first == 'c')
                read_comment(text);
            else
                read_header(text);
            line = line_end == end ? end : line_end + 1;
        }
        finish();
        return std::move(challenge_);
    }

private:
    // Words of more digits go through std::from_chars, which also decides
    // whether they fit; these always fit in 64 bits.
    static constexpr size_t kShortDigits = 18;

    [[noreturn]] void fail(const std::string &problem, uint64_t line) const {
        throw InputError(source_ + " line " + std::to_string(line) + ": " + problem + ".");
    }
    [[noreturn]] void fail(const std::string &problem) const { fail(problem, line_number_); }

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

    // Reads the literals of the line that starts at `from` (its first
    // non-blank byte) and returns where the next line starts. The common
    // word, a sign and up to 18 digits, is read here in one pass; any other
    // word goes through the general reader.
    const char *read_literal_line(const char *from) {
        const char *const end = text_.data() + text_.size();
        const char *p = from;
        while (true) {
            while (p != end && is_blank(*p)) ++p;
            if (p == end) return end;
            if (*p == '\n') return p + 1;
            const char *word = p;
            bool negative = *p == '-';
            if (negative) ++p;
            const char *digits = p;
            uint64_t magnitude = 0;
            while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
                magnitude = magnitude * 10 + static_cast<unsigned char>(*p - '0');
                ++p;
            }
            size_t count = static_cast<size_t>(p - digits);
            if (count == 0 || count > kShortDigits || (p != end && *p != '\n' && !is_blank(*p))) {
                while (p != end && *p != '\n' && !is_blank(*p)) ++p;
                read_word(std::string_view(word, static_cast<size_t>(p - word)));
                continue;
            }
            add_literal(negative, magnitude, word, p);
        }
    }

    // Any word of a clause line, as std::from_chars reads integers.
    void read_word(std::string_view word) {
        auto literal = parse_integer<int64_t>(word);
        if (!literal)
            fail("'" + escaped(word) + "' is neither an integer literal nor a 'c' or 'p' line");
        uint64_t magnitude =
            *literal < 0 ? 0 - static_cast<uint64_t>(*literal) : static_cast<uint64_t>(*literal);
        add_literal(*literal < 0, magnitude, word.data(), word.data() + word.size());
    }

    // The literal written as [`word`, `word_end`): a sign and a magnitude
    // that fits in 64 bits. Inlined into the line's loop; what fails is
    // said apart.
    [[gnu::always_inline]] void add_literal(bool negative, uint64_t magnitude, const char *word,
                                            const char *word_end) {
        if (header_line_ == 0) fail_before_header();
        if (magnitude == 0) {
            end_clause();
            return;
        }
        if (magnitude > challenge_.num_variables) fail_beyond_variables(word, word_end);
        if (!clause_open_) {
            if (challenge_.clauses.size() == declared_clauses_) fail_beyond_clauses();
            clause_open_ = true;
        }
        // At most kMaxVariables: the negation fits too.
        int32_t value = static_cast<int32_t>(magnitude);
        clause_.push_back(negative ? -value : value);
    }

    // Each clause is stored at its exact size, one allocation apiece.
    void end_clause() {
        // A bare 0 is an empty clause.
        if (!clause_open_ && challenge_.clauses.size() == declared_clauses_) fail_beyond_clauses();
        challenge_.clauses.emplace_back(clause_.begin(), clause_.end());
        clause_.clear();
        clause_open_ = false;
    }

    [[noreturn, gnu::noinline, gnu::cold]] void fail_before_header() const {
        fail("a clause comes before the 'p cnf' header");
    }
    [[noreturn, gnu::noinline, gnu::cold]] void fail_beyond_variables(const char *word,
                                                                      const char *word_end) const {
        fail("the literal " + std::string(word, word_end) + " names a variable beyond the " +
             std::to_string(challenge_.num_variables) + " of the header");
    }
    [[noreturn, gnu::noinline, gnu::cold]] void fail_beyond_clauses() const {
        fail("more clauses than the " + std::to_string(declared_clauses_) +
             " the header announces");
    }

    void finish() {
        if (header_line_ == 0)
            throw InputError(source_ + ": there is no 'p cnf VARIABLES CLAUSES' header.");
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
    // The literals of the open clause.
    std::vector<int32_t> clause_;
    ChallengeValue challenge_;
};

}  // namespace

ChallengeValue parse_dimacs(std::string_view text, const std::string &source) {
    return DimacsParser(text, source).parse();
}

}  // namespace velk::host
