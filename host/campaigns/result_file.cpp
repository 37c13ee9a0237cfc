/*
 * Turns the text of a result file back into checked JSON lines and folds together the lines that
 * repeat a result. read_result_file hands the text to parse_result_lines, which measures, parses
 * and checks one line at a time. one_line_per_pair then gives each line's key to a PairLines,
 * which keeps it, counts it as a repeat or throws. PairLines::add reads "seed" without testing for
 * it, so it needs lines that check_result_line has passed.
 */
#include "host/campaigns/result_file.h"

#include <set>
#include <stdexcept>

#include "host/campaigns/result_figures.h"
#include "host/campaigns/result_line.h"
#include "host/campaigns/result_line_size.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/json_document.h"
#include "host/formats/text_words.h"

namespace velk::host {

ResultLines parse_result_lines(std::string_view content, const std::string &source) {
    ResultLines result;
    uint64_t number = 0;
    size_t position = 0;
    while (position < content.size()) {
        size_t end = content.find('\n', position);
        bool has_break = end != std::string_view::npos;
        if (!has_break) end = content.size();
        std::string_view line = content.substr(position, end - position);
        // Blank lines are counted too, so the number in a message is the line's place in the file.
        ++number;
        size_t next = has_break ? end + 1 : end;
        if (!words_of(line).empty()) {
            std::string where = source + " line " + std::to_string(number);
            check_result_line_size(line, where);
            // A key given twice would leave only its last value, silently.
            std::set<std::string> keys;
            std::string repeated_key;
            // Depth 1 is the line's own object, so a key repeated inside a nested value is not
            // noticed. Returning true keeps what was parsed.
            auto note_key = [&](int depth, nlohmann::json::parse_event_t event,
                                nlohmann::json &parsed) {
                if (depth == 1 && event == nlohmann::json::parse_event_t::key &&
                    !keys.insert(parsed.get<std::string>()).second && repeated_key.empty())
                    repeated_key = parsed.get<std::string>();
                return true;
            };
            // With exceptions turned off, bad text gives a discarded value, which lets a cut last
            // line be told from a broken one.
            nlohmann::json value = nlohmann::json::parse(line.begin(), line.end(), note_key, false);
            if (value.is_discarded() || !value.is_object()) {
                if (!has_break) {
                    result.last_line_cut = true;
                    return result;
                }
                if (!value.is_discarded())
                    throw InputError(where + ": a result line must be a JSON object.");
                // Located and worded as every JSON reader of velk words it.
                parse_json_document(line, source, number);
                throw InputError(where + " is not valid JSON.");
            }
            if (!repeated_key.empty())
                throw InputError(where + ": the field \"" + escaped(repeated_key) +
                                 "\" is given twice.");
            check_result_line(value, where);
            result.lines.push_back({std::move(value), std::move(where), number});
        }
        position = next;
        // Moves on only once a line is accepted or blank. With a whole first line of 10 bytes and
        // then a cut one, it stays at 10.
        result.whole_bytes = position;
    }
    return result;
}

bool PairLines::add(const std::string &key, const ResultLine &line) {
    std::string text = line.value.dump();
    // try_emplace leaves an earlier record as it is, so later lines are compared with the first.
    // The text is dumped from parsed JSON, whose keys are sorted: spacing and field order make no
    // difference.
    auto [found, added] = first_.try_emplace(key, First{line.where, text});
    if (added) return true;
    if (found->second.text == text) return false;
    std::string instance = result_instance_name(line.value, line.where);
    throw InputError(found->second.where + " and " + line.where +
                     " hold different results for one pair (" + escaped(instance) + ", seed " +
                     escaped(line.value["seed"].get<std::string>()) + "): keep one of them.");
}

std::string pair_configuration_key(const ResultLine &line) {
    return result_pair_key(line.value, line.where) + '\n' +
           configuration_text(result_configuration(line.value));
}

std::vector<ResultLine> one_line_per_pair(std::vector<ResultLine> lines, uint64_t &repeated) {
    PairLines pairs;
    std::vector<ResultLine> kept;
    for (ResultLine &line : lines) {
        // The line is moved only after add has read it. `repeated` is added to, never reset, so
        // the caller sets its start.
        if (pairs.add(pair_configuration_key(line), line))
            kept.push_back(std::move(line));
        else
            ++repeated;
    }
    return kept;
}

ResultLines read_result_file(const std::string &path, uint64_t limit) {
    return parse_result_lines(read_input_file(path, limit), input_name(path));
}

std::optional<double> recorded_limit(const std::vector<const std::vector<ResultLine> *> &sides,
                                     const char *name) {
    std::optional<double> limit;
    for (const std::vector<ResultLine> *side : sides)
        for (const ResultLine &line : *side) {
            auto field = line.value.find(name);
            // One line with null or no number settles the answer for all. Limits 60 and 60 give
            // 60; 60 and 30 give none, as do no lines at all.
            if (field == line.value.end() || !field->is_number()) return std::nullopt;
            if (limit && *limit != field->get<double>()) return std::nullopt;
            limit = field->get<double>();
        }
    return limit;
}

}  // namespace velk::host
