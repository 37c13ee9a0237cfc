/*
 * Reads and writes the JSON form of a challenge. Parsing is driven by nlohmann's SAX interface:
 * parse_challenge_json runs the reader over a ChallengeBuilder, whose event methods use the
 * nesting depth and the last key to decide where a value belongs, and put literals straight into
 * the clause list. ReadingIterator shares a pointer with the builder, so that fail() can turn the
 * reader's progress into a location. Faults leave as exceptions from inside the events, and take()
 * makes the checks that need the whole object before handing the value over.
 */
#include "host/formats/challenge_json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iterator>
#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/json_document.h"
#include "host/formats/seed_text.h"

namespace velk::host {

namespace {

using nlohmann::json;

// Walks the text for the JSON reader and remembers how far it has read, so
// that a problem found in a value is reported at the value's line.
class ReadingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    ReadingIterator(const char *at, const char **furthest) : at_(at), furthest_(furthest) {}
    reference operator*() const { return *at_; }
    // furthest_ is written through a pointer because the reader works on copies of the iterator;
    // it ends up one past the last character read, hence the step back in fail().
    ReadingIterator &operator++() {
        *furthest_ = ++at_;
        return *this;
    }
    bool operator==(const ReadingIterator &other) const { return at_ == other.at_; }
    bool operator!=(const ReadingIterator &other) const { return at_ != other.at_; }

private:
    const char *at_;
    const char **furthest_;
};

// Builds the challenge from the reader's events, without a document tree.
// Nesting: 0 outside, 1 in the challenge object, 2 in "clauses", 3 in one
// clause.
class ChallengeBuilder {
public:
    ChallengeBuilder(std::string_view text, const std::string &source)
        : text_(text), source_(source), furthest_(text.data()) {}

    ReadingIterator begin() { return ReadingIterator(text_.data(), &furthest_); }
    ReadingIterator end() { return ReadingIterator(text_.data() + text_.size(), &furthest_); }

    // Runs once, after the parse, as it moves the challenge out. With "clauses": [[5]] ahead of
    // "num_variables": 3, the 5 passes unchecked while reading and is refused here; the message
    // then gives clause and literal numbers but no line, because the reader is long past the
    // literal.
    ChallengeValue take() {
        for (Field field : {Field::Seed, Field::NumVariables, Field::Clauses})
            if (!seen_[static_cast<int>(field)])
                throw InputError(source_ + ": the field '" + field_name(field) + "' is missing.");
        // Literals read before 'num_variables' are checked now that it is known.
        if (!variables_known_while_reading_)
            for (size_t c = 0; c < challenge_.clauses.size(); ++c)
                for (size_t i = 0; i < challenge_.clauses[c].size(); ++i)
                    if (!names_a_variable(challenge_.clauses[c][i]))
                        throw InputError(source_ + ": " +
                                         literal_beyond(c + 1, i + 1, challenge_.clauses[c][i]) +
                                         ".");
        return std::move(challenge_);
    }

    bool null() { return wrong_value(); }
    bool boolean(bool) { return wrong_value(); }
    bool number_float(json::number_float_t, const json::string_t &) { return wrong_value(); }
    bool binary(json::binary_t &) { return wrong_value(); }

    // The reader sends integers without a minus sign here and negative ones to number_integer; one
    // too large for 64 bits arrives as a float and is refused there.
    bool number_unsigned(json::number_unsigned_t value) {
        if (depth_ == 1 && field_ == Field::NumVariables) {
            if (value > kMaxVariables)
                fail("field 'num_variables' is " + std::to_string(value) +
                     ", beyond the most a challenge may have, " + std::to_string(kMaxVariables));
            challenge_.num_variables = value;
            return true;
        }
        if (depth_ == 3 && value <= INT32_MAX) return literal(static_cast<int32_t>(value));
        return wrong_value();
    }

    // Only a literal may be negative: a negative num_variables falls through to wrong_value(),
    // whose message asks for a non-negative integer.
    bool number_integer(json::number_integer_t value) {
        if (depth_ == 3 && value >= INT32_MIN && value <= INT32_MAX)
            return literal(static_cast<int32_t>(value));
        return wrong_value();
    }

    bool string(json::string_t &value) {
        if (depth_ != 1 || field_ != Field::Seed) return wrong_value();
        try {
            challenge_.seed = parse_seed_hex(value);
        } catch (const std::invalid_argument &error) {
            fail(std::string("field 'seed': ") + error.what());
        }
        return true;
    }

    // Only the outermost object is taken, so key() is called at depth 1 alone.
    bool start_object(std::size_t) {
        if (depth_ != 0) return wrong_value();
        depth_ = 1;
        return true;
    }

    bool key(json::string_t &name) {
        field_ = field_named(name);
        if (field_ == Field::Unknown)
            fail("unknown field '" + escaped(name) +
                 "' (the fields are seed, num_variables, clauses)");
        // Unknown has been refused by now, which keeps the index within seen_'s three entries. The
        // mark is set before the value is read; that is enough, since a value of the wrong kind
        // ends the parse.
        bool &seen = seen_[static_cast<int>(field_)];
        if (seen) fail("the field '" + name + "' appears twice (each field appears once)");
        seen = true;
        return true;
    }

    bool end_object() {
        depth_ = 0;
        return true;
    }

    bool start_array(std::size_t) {
        if (depth_ == 1 && field_ == Field::Clauses) {
            // The key alone sets the mark, but its value has been read by the time another key's
            // array starts, so num_variables is final here.
            variables_known_while_reading_ = seen_[static_cast<int>(Field::NumVariables)];
            depth_ = 2;
            return true;
        }
        if (depth_ != 2) return wrong_value();
        challenge_.clauses.open_clause();
        depth_ = 3;
        return true;
    }

    bool end_array() {
        // 3 to 2 closes a clause; 2 to 1 closes the clause list, ready for the next key.
        --depth_;
        return true;
    }

    template <class Exception>
    bool parse_error(std::size_t position, const std::string &, const Exception &error) {
        throw json_syntax_error(text_, position, source_, error);
    }

private:
    enum class Field { Seed, NumVariables, Clauses, Unknown };

    static Field field_named(std::string_view name) {
        if (name == "seed") return Field::Seed;
        if (name == "num_variables") return Field::NumVariables;
        if (name == "clauses") return Field::Clauses;
        return Field::Unknown;
    }

    static const char *field_name(Field field) {
        switch (field) {
            case Field::Seed:
                return "seed";
            case Field::NumVariables:
                return "num_variables";
            case Field::Clauses:
                return "clauses";
            case Field::Unknown:
                break;
        }
        return "?";
    }

    [[noreturn]] void fail(const std::string &problem) const {
        // With "[7," read, furthest_ is 3 characters in and offset 2 is the comma; the step back
        // below puts the fault on the 7.
        auto read = static_cast<uint64_t>(furthest_ - text_.data());
        uint64_t offset = read == 0 ? 0 : read - 1;
        // A number ends where the reader sees the character after it.
        if (offset > 0 &&
            std::string_view(",]} \t\r\n").find(text_[offset]) != std::string_view::npos)
            --offset;
        throw InputError(text_location(text_, offset, source_) + ": " + problem + ".");
    }

    bool names_a_variable(int32_t literal) const {
        // Widened to 64 bits before negating, because -2147483648 has no positive counterpart in
        // 32 bits. Literal 0 names nothing and is refused as well.
        uint64_t variable = literal < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(literal))
                                        : static_cast<uint64_t>(literal);
        return variable != 0 && variable <= challenge_.num_variables;
    }

    std::string literal_beyond(size_t clause, size_t position, int32_t literal) const {
        return "literal " + std::to_string(position) + " of clause " + std::to_string(clause) +
               " (counting from 1), " + std::to_string(literal) + ", names no variable of the " +
               std::to_string(challenge_.num_variables) + " in 'num_variables'";
    }

    // The check comes before the append: the clause is already open, so its number is size(),
    // while the literal's is one more than those stored.
    bool literal(int32_t value) {
        if (seen_[static_cast<int>(Field::NumVariables)] && !names_a_variable(value))
            fail(literal_beyond(challenge_.clauses.size(), challenge_.clauses.back().size() + 1,
                                value));
        challenge_.clauses.add_to_last(value);
        return true;
    }

    // A value of a kind its place does not take.
    [[noreturn]] bool wrong_value() const {
        // At depth 2 the clause at fault has not been opened, hence size() + 1; at depth 3 it has,
        // hence size() alone.
        switch (depth_) {
            case 0:
                fail("the challenge must be a JSON object");
            case 1:
                switch (field_) {
                    case Field::Seed:
                        fail("field 'seed' must be a string of 64 hexadecimal digits");
                    case Field::NumVariables:
                        fail("field 'num_variables' must be a non-negative integer below 2^64");
                    default:
                        fail("field 'clauses' must be an array of clauses");
                }
            case 2:
                fail("clause " + std::to_string(challenge_.clauses.size() + 1) +
                     " (counting from 1) must be an array of literals");
            default:
                fail("literal " + std::to_string(challenge_.clauses.back().size() + 1) +
                     " of clause " + std::to_string(challenge_.clauses.size()) +
                     " (counting from 1) is not a signed 32-bit integer");
        }
    }

    std::string_view text_;
    const std::string &source_;
    const char *furthest_;
    int depth_ = 0;
    Field field_ = Field::Unknown;
    bool seen_[3] = {false, false, false};
    // Whether 'num_variables' came before 'clauses', so that each literal
    // was checked as it was read.
    bool variables_known_while_reading_ = false;
    ChallengeValue challenge_;
};

}  // namespace

ChallengeValue parse_challenge_json(std::string_view text, const std::string &source) {
    ChallengeBuilder builder(text, source);
    // The result is not looked at because each refusing event throws. By default the reader also
    // takes trailing text after the object as a syntax error.
    json::sax_parse(builder.begin(), builder.end(), &builder);
    return builder.take();
}

// Puts num_variables ahead of clauses, so that reading the text back checks each literal as it
// comes. Clauses [1, -2] and [3] go on two indented lines, the first ending in a comma, with "]}"
// on a line after them.
std::string challenge_json(const ChallengeValue &challenge) {
    std::string out = "{\"seed\": \"" + seed_hex(challenge.seed) +
                      "\", \"num_variables\": " + std::to_string(challenge.num_variables) +
                      ", \"clauses\": [";
    for (size_t c = 0; c < challenge.clauses.size(); ++c) {
        out += c == 0 ? "\n  [" : ",\n  [";
        const auto &clause = challenge.clauses[c];
        for (size_t i = 0; i < clause.size(); ++i) {
            if (i != 0) out += ", ";
            out += std::to_string(clause[i]);
        }
        out += "]";
    }
    out += challenge.clauses.empty() ? "]}\n" : "\n]}\n";
    return out;
}

}  // namespace velk::host
