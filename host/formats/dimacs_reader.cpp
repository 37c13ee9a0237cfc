#include "host/formats/dimacs_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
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

// Room reserved for the clauses when the text's size is not known ahead:
// the rest grows as the clauses come.
constexpr uint64_t kUnknownSizeRoom = uint64_t{1} << 16;

}  // namespace

class DimacsReader::Parser {
public:
    explicit Parser(std::string source) : source_(std::move(source)) {}

    void expect(uint64_t text_bytes) { expected_bytes_ = text_bytes; }

    void read(std::string_view piece) {
        const char *p = piece.data();
        const char *const end = p + piece.size();
        while (p != end) {
            switch (place_) {
                case Place::LineStart:
                    ++line_number_;
                    place_ = Place::LineBlanks;
                    [[fallthrough]];
                case Place::LineBlanks:
                    p = start_line(p, end);
                    break;
                case Place::Literals:
                    p = read_literals(p, end);
                    break;
                case Place::Comment:
                case Place::Header:
                    p = collect_line(p, end);
                    break;
                case Place::Ended:
                    return;
            }
        }
    }

    ChallengeValue finish() {
        if (!any_text_) throw InputError(source_ + ": the file is empty.");
        if (place_ == Place::Comment || place_ == Place::Header) end_text_line();
        if (place_ == Place::Literals && !word_.empty()) read_word(word_);
        if (header_line_ == 0)
            throw InputError(source_ + ": there is no 'p cnf VARIABLES CLAUSES' header.");
        if (clause_open_) fail("the last clause is not ended by 0");
        if (challenge_.clauses.size() != declared_clauses_)
            fail("the header announces " + std::to_string(declared_clauses_) +
                     " clauses but the file holds " + std::to_string(challenge_.clauses.size()),
                 header_line_);
        return std::move(challenge_);
    }

private:
    // Where the text read so far has left off.
    enum class Place {
        // At a line's first byte, the line not yet counted.
        LineStart,
        // In the blanks a line starts with, its kind not yet known.
        LineBlanks,
        // In a line of literals; word_ holds a word cut by the piece's end.
        Literals,
        // In a comment or header line, collected in line_.
        Comment,
        Header,
        // After a '%' line: the rest is not read.
        Ended,
    };

    // Words of more digits go through std::from_chars, which also decides
    // whether they fit; these always fit in 64 bits.
    static constexpr size_t kShortDigits = 18;
    // A comment or header line is kept with each run of blanks as one
    // space; a seed line then takes 72 bytes at most, and a header longer
    // than this is none a writer of DIMACS makes.
    static constexpr size_t kLineRoom = 4096;
    // A word cut by a piece's end is kept up to this size: no literal
    // needs more, leading zeros and all, that a writer of DIMACS makes.
    static constexpr size_t kWordRoom = size_t{1} << 20;

    [[noreturn]] void fail(const std::string &problem, uint64_t line) const {
        throw InputError(source_ + " line " + std::to_string(line) + ": " + problem + ".");
    }
    [[noreturn]] void fail(const std::string &problem) const { fail(problem, line_number_); }

    // From the line's first non-blank byte on, what kind of line it is.
    const char *start_line(const char *p, const char *end) {
        while (p != end && is_blank(*p)) ++p;
        if (p == end) return end;
        switch (*p) {
            case '\n':
                place_ = Place::LineStart;
                return p + 1;
            case 'c':
                place_ = Place::Comment;
                break;
            case 'p':
                place_ = Place::Header;
                break;
            case '%':
                place_ = Place::Ended;
                break;
            default:
                place_ = Place::Literals;
                break;
        }
        any_text_ = true;
        line_.clear();
        line_too_long_ = false;
        return p;
    }

    // Collects the comment or header line up to its end, then reads it.
    const char *collect_line(const char *p, const char *end) {
        const void *found = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char *line_end = found != nullptr ? static_cast<const char *>(found) : end;
        for (; p != line_end && !line_too_long_; ++p) {
            char c = is_blank(*p) ? ' ' : *p;
            if (c == ' ' && !line_.empty() && line_.back() == ' ') continue;
            if (line_.size() == kLineRoom)
                line_too_long_ = true;
            else
                line_ += c;
        }
        if (line_end == end) return end;
        end_text_line();
        place_ = Place::LineStart;
        return line_end + 1;
    }

    void end_text_line() {
        if (place_ == Place::Comment) {
            if (!line_too_long_) read_comment(line_);
        } else {
            if (line_too_long_) fail("the header must read 'p cnf VARIABLES CLAUSES'");
            read_header(line_);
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
        // A header may promise more than the text can hold: reserve no more
        // than the text could carry (two bytes per clause at the least).
        uint64_t carried = expected_bytes_ != 0 ? expected_bytes_ / 2 : kUnknownSizeRoom;
        uint64_t room = std::min<uint64_t>(declared_clauses_, carried);
        allocate_or_explain(room * sizeof(VelkLiteralList),
                            "room for the " + std::to_string(room) + " clauses of " + source_,
                            [&] { challenge_.clauses.reserve(room); });
    }

    // Reads literals from `p` on, in a line of them, up to the line's end
    // (returning where the next line starts) or the piece's. The common
    // word, a sign and up to 18 digits, is read here in one pass; any other
    // word, and one cut by the piece's end, goes through the general reader.
    const char *read_literals(const char *p, const char *end) {
        if (!word_.empty()) {
            const char *rest = p;
            while (p != end && *p != '\n' && !is_blank(*p)) ++p;
            carry_word(rest, p);
            if (p == end) return end;
            read_word(word_);
            word_.clear();
        }
        while (true) {
            while (p != end && is_blank(*p)) ++p;
            if (p == end) return end;
            if (*p == '\n') {
                ++p;
                // The next line starts with a literal, as nearly every line
                // of clauses does: it is read here, as start_line() would
                // have it read, without going back through the line's kinds.
                if (p != end && (*p == '-' || static_cast<unsigned char>(*p - '0') < 10)) {
                    ++line_number_;
                    continue;
                }
                place_ = Place::LineStart;
                return p;
            }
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
            if (count == 0 || count > kShortDigits || p == end || (*p != '\n' && !is_blank(*p))) {
                while (p != end && *p != '\n' && !is_blank(*p)) ++p;
                if (p == end) {
                    // The word may go on in the next piece.
                    carry_word(word, end);
                    return end;
                }
                read_word(std::string_view(word, static_cast<size_t>(p - word)));
                continue;
            }
            add_literal(negative, magnitude, word, p);
        }
    }

    void carry_word(const char *from, const char *to) {
        size_t size = static_cast<size_t>(to - from);
        if (size > kWordRoom - word_.size()) {
            std::string start =
                word_.empty() ? std::string(from, std::min<size_t>(size, 32)) : word_.substr(0, 32);
            fail("a word of more than " + std::to_string(kWordRoom) +
                 " bytes, which is no literal ('" + escaped(start) + "...')");
        }
        word_.append(from, size);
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

    void end_clause() {
        // A bare 0 is an empty clause.
        if (!clause_open_ && challenge_.clauses.size() == declared_clauses_) fail_beyond_clauses();
        challenge_.clauses.push_back(ClauseList::Clause(clause_));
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

    const std::string source_;
    uint64_t expected_bytes_ = 0;
    Place place_ = Place::LineStart;
    // Whether anything but blanks and line breaks came.
    bool any_text_ = false;
    uint64_t line_number_ = 0;
    uint64_t header_line_ = 0;
    uint64_t seed_line_ = 0;
    uint64_t declared_clauses_ = 0;
    // The comment or header line being collected.
    std::string line_;
    bool line_too_long_ = false;
    // A word of a literal line cut by a piece's end.
    std::string word_;
    bool clause_open_ = false;
    // The literals of the open clause.
    std::vector<int32_t> clause_;
    ChallengeValue challenge_;
};

DimacsReader::DimacsReader(std::string source)
    : parser_(std::make_unique<Parser>(std::move(source))) {}

DimacsReader::~DimacsReader() = default;

void DimacsReader::expect(uint64_t text_bytes) { parser_->expect(text_bytes); }

void DimacsReader::read(std::string_view piece) { parser_->read(piece); }

ChallengeValue DimacsReader::finish() { return parser_->finish(); }

ChallengeValue parse_dimacs(std::string_view text, const std::string &source) {
    DimacsReader reader(source);
    reader.expect(text.size());
    reader.read(text);
    return reader.finish();
}

}  // namespace velk::host
