// Splitting line-oriented text formats into lines and whitespace-separated
// words, as the DIMACS and solution readers do, and reading a word that is
// a plain decimal number.
#pragma once

#include <charconv>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velk::host {

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The next word of `line` from `position` on (empty at the end of the line);
// `position` moves past it.
inline std::string_view next_word(std::string_view line, size_t &position) {
    while (position < line.size() && is_blank(line[position])) ++position;
    size_t start = position;
    while (position < line.size() && !is_blank(line[position])) ++position;
    return line.substr(start, position - start);
}

inline std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    size_t position = 0;
    for (std::string_view word = next_word(line, position); !word.empty();
         word = next_word(line, position))
        words.push_back(word);
    return words;
}

// The lines of `text` without their '\n'; a final line break ends the last
// line rather than starting an empty one.
inline std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        lines.push_back(text.substr(position, end - position));
        position = end + 1;
    }
    return lines;
}

// `text` as a decimal number below 2^64, digits only (no sign, no
// space); false, leaving `value` unspecified, for anything else.
inline bool parse_decimal(std::string_view text, uint64_t &value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace velk::host
