/*
 * Scans one raw result line character by character and throws InputError at the first bound it
 * breaks. The scan carries three pieces of state: the nesting depth, the count of values so far
 * and the name of the top-level field being read, which decides how large each string or bare
 * token may be. The length of the whole line is tested after the scan.
 */
#include "host/campaigns/result_line_size.h"

#include <cstring>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/size_text.h"

namespace velk::host {

namespace {

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMostNameBytes = 256;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool ends_bare_token(char c) { return is_space(c) || std::strchr(",:[]{}\"", c) != nullptr; }

// The end of the string token that starts at `start` (a quote): just past its
// closing quote, or the line's end when it has none.
size_t string_end(std::string_view line, size_t start) {
    // A backslash skips the character after it, so the inner quote in "a\"b" does not end the
    // string. A backslash as the last byte takes i one past the end, which the return below turns
    // into the line's end.
    size_t i = start + 1;
    while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
    return i < line.size() ? i + 1 : line.size();
}

}  // namespace

uint64_t most_field_bytes(std::string_view field) {
    for (const char *command_line_text : {"hyperparameters", "solver_command", "set"})
        if (field == command_line_text) return 1024 * kKiB;
    return 64 * kKiB;
}

void check_result_line_size(std::string_view line, const std::string &where) {
    auto too_large = [&](std::string_view field, uint64_t bytes) {
        throw InputError(where + ": the field \"" + escaped(field) + "\" takes " +
                         std::to_string(bytes) + " bytes, more than the " +
                         size_text(most_field_bytes(field)) + " a result line's \"" +
                         escaped(field) + "\" may take.");
    };
    uint64_t depth = 0, values = 0;
    // The top-level field the values seen belong to.
    std::string_view field;
    auto count_value = [&] {
        if (++values > kMostResultLineValues)
            throw InputError(where + ": the line holds more than " +
                             std::to_string(kMostResultLineValues) +
                             " values (the last in the field \"" + escaped(field) +
                             "\"), more than a result line may hold.");
    };
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (is_space(c) || c == ',' || c == ':') {
            ++i;
        } else if (c == '{' || c == '[') {
            // The outermost bracket is not counted, while nested ones are: {"a":[1,2]} holds three
            // values, the array and its two numbers.
            if (depth++ != 0) count_value();
            ++i;
        } else if (c == '}' || c == ']') {
            // Depth is unsigned, so a surplus closing bracket leaves it at 0 instead of wrapping
            // round.
            if (depth != 0) --depth;
            ++i;
        } else {
            size_t end = c == '"' ? string_end(line, i) : i;
            if (c != '"')
                while (end < line.size() && !ends_bare_token(line[end])) ++end;
            std::string_view token = line.substr(i, end - i);
            size_t next = end;
            while (next < line.size() && is_space(line[next])) ++next;
            // Only a string followed by a colon at depth 1 is a field name. A name inside a nested
            // object counts as a value of the enclosing field, so deeper names do not change the
            // bound in force.
            if (depth == 1 && c == '"' && next < line.size() && line[next] == ':') {
                std::string_view name = token.substr(1, token.size() >= 2 ? token.size() - 2 : 0);
                if (name.size() > kMostNameBytes)
                    throw InputError(where + ": a field name takes " + std::to_string(name.size()) +
                                     " bytes, more than the " + std::to_string(kMostNameBytes) +
                                     " a field name may take.");
                field = name;
            } else {
                count_value();
                // A value nested in a field is bounded as the field is.
                uint64_t bytes = c == '"' && token.size() >= 2 ? token.size() - 2 : token.size();
                if (bytes > most_field_bytes(field)) too_large(field, bytes);
            }
            i = end;
        }
    }
    // Tested last, so a line that also breaks a field's bound is reported by that field.
    if (line.size() > kMostResultLineBytes)
        throw InputError(where + ": the line takes " + std::to_string(line.size()) +
                         " bytes, more than the " + size_text(kMostResultLineBytes) +
                         " a result line may take.");
}

}  // namespace velk::host
