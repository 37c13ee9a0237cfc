#include "host/campaigns/result_file.h"

#include <stdexcept>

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
        ++number;
        size_t next = has_break ? end + 1 : end;
        if (!words_of(line).empty()) {
            std::string where = source + " line " + std::to_string(number);
            nlohmann::json value = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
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
            result.lines.push_back({std::move(value), std::move(where)});
        }
        position = next;
        result.whole_bytes = position;
    }
    return result;
}

ResultLines read_result_file(const std::string &path, uint64_t limit) {
    return parse_result_lines(read_input_file(path, limit), input_name(path));
}

}  // namespace velk::host
