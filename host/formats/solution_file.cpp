#include "host/formats/solution_file.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <stdexcept>

#include "host/formats/solution_text.h"
#include "host/formats/text_words.h"

namespace velk::host {

namespace {

bool is_competition_output(std::string_view text) {
    for (std::string_view line : lines_of(text)) {
        std::vector<std::string_view> words = words_of(line);
        if (!words.empty() && (words[0] == "v" || words[0] == "s" || words[0] == "c")) return true;
    }
    return false;
}

Assignment read_value_lines(std::string_view text, const std::string &source) {
    Assignment assignment{{}, SolutionForm::ValueLines};
    bool ended = false;
    bool any_value_line = false;
    std::string status_line;
    uint64_t number = 0;
    for (std::string_view line : lines_of(text)) {
        ++number;
        auto fail = [&](const std::string &problem) {
            throw std::invalid_argument(source + " line " + std::to_string(number) + ": " +
                                        problem + ".");
        };
        std::vector<std::string_view> words = words_of(line);
        if (words.empty() || words[0] == "c") continue;
        if (words[0] == "s") {
            status_line = std::string(line);
            continue;
        }
        if (words[0] != "v") fail("expected a 'c', 's' or 'v' line");
        any_value_line = true;
        for (size_t i = 1; i < words.size(); ++i) {
            if (ended) fail("a literal follows the final 0 of the value lines");
            int64_t literal = 0;
            auto [end, error] =
                std::from_chars(words[i].data(), words[i].data() + words[i].size(), literal);
            if (error != std::errc() || end != words[i].data() + words[i].size() ||
                literal < -INT32_MAX || literal > INT32_MAX)
                fail("'" + std::string(words[i]) + "' is not a literal");
            if (literal == 0) {
                ended = true;
                continue;
            }
            uint64_t variable = static_cast<uint64_t>(literal < 0 ? -literal : literal);
            if (assignment.values.size() < variable)
                assignment.values.resize(variable, Value::Unassigned);
            Value value = literal > 0 ? Value::True : Value::False;
            Value &slot = assignment.values[variable - 1];
            if (slot != Value::Unassigned && slot != value)
                fail("variable " + std::to_string(variable) + " is given both values");
            slot = value;
        }
    }
    if (!any_value_line) {
        std::string said =
            status_line.empty() ? "" : " (its status line reads '" + status_line + "')";
        throw std::invalid_argument(source + " holds no 'v' lines, so no assignment" + said + ".");
    }
    if (!ended)
        throw std::invalid_argument(
            source + ": the value lines are not ended by 0 (is the file cut short?).");
    return assignment;
}

Assignment read_solve_json(std::string_view text, const std::string &source) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error &error) {
        throw std::invalid_argument(source + " is not valid JSON (" + error.what() + ").");
    }
    auto reports = document.is_object() ? document.find("reports") : document.end();
    if (!document.is_object() || reports == document.end() || !reports->is_array())
        throw std::invalid_argument(source +
                                    " is JSON but not the output of 'velk solve --json' "
                                    "(no \"reports\" array).");
    if (reports->empty())
        throw std::invalid_argument(source + " holds no report, so no assignment.");
    const nlohmann::json &last = reports->back();
    if (!last.is_string())
        throw std::invalid_argument(source + ": the last report is not a string of 0 and 1.");
    Assignment assignment{{}, SolutionForm::SolveJson};
    for (char c : last.get<std::string>()) {
        if (c != '0' && c != '1')
            throw std::invalid_argument(source + ": the last report holds '" + std::string(1, c) +
                                        "', not only 0 and 1.");
        assignment.values.push_back(c == '1' ? Value::True : Value::False);
    }
    return assignment;
}

}  // namespace

Assignment parse_solution_file(std::string_view text, const std::string &source) {
    size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first != std::string_view::npos && text[first] == '{') return read_solve_json(text, source);
    if (is_competition_output(text)) return read_value_lines(text, source);
    Assignment assignment{{}, SolutionForm::SolutionText};
    for (uint8_t value : parse_solution_text(text, source))
        assignment.values.push_back(value != 0 ? Value::True : Value::False);
    return assignment;
}

}  // namespace velk::host
