// printf-style formatting into a std::string as long as the text needs, for
// the tables velk prints (paths and names in them have no length bound).
#pragma once

#include <cstdio>
#include <string>

namespace velk::host {

template <typename... Values>
std::string printf_text(const char *pattern, Values... values) {
    int length = std::snprintf(nullptr, 0, pattern, values...);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, values...);
    return text;
}

}  // namespace velk::host
