/*
 * Parses JSON text into a tree and turns a parser failure into an InputError that says where it
 * happened. parse_json_document gives the library a tree builder whose parse_error throws through
 * json_syntax_error, which joins the place from text_location to the wording from json_problem.
 */
#include "host/formats/json_document.h"

#include <algorithm>
#include <stdexcept>

#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"

namespace velk::host {

namespace {

using nlohmann::json;

// The library's tree builder, its failures located instead of thrown bare
// (a number out of range carries no position of its own).
class LocatingDomParser : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    LocatingDomParser(json &result, std::string_view text, const std::string &source,
                      uint64_t first_line)
        : json_sax_dom_parser(result), text_(text), source_(source), first_line_(first_line) {}

    // Hides the base class's handler: sax_parse is a template on the handler's type, so it calls
    // this one though nothing is virtual. It always throws, so no half-built tree is returned.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string &, const Exception &error) {
        throw json_syntax_error(text_, position, source_, error, first_line_);
    }

private:
    std::string_view text_;
    const std::string &source_;
    uint64_t first_line_;
};

}  // namespace

std::string text_location(std::string_view text, uint64_t offset, const std::string &source,
                          uint64_t first_line) {
    // An offset past the end is clamped to just after the last byte. With 5 bytes, a newline at
    // index 1 and offset 4, the result is line first_line + 1, column 4 - 2 + 1 = 3.
    std::string_view before = text.substr(0, std::min<uint64_t>(offset, text.size()));
    uint64_t line =
        first_line + static_cast<uint64_t>(std::count(before.begin(), before.end(), '\n'));
    size_t line_start = before.rfind('\n');
    uint64_t column =
        before.size() - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
    return source + " line " + std::to_string(line) + ", column " + std::to_string(column);
}

std::string json_problem(const json::exception &error) {
    std::string_view what = error.what();
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..."
    if (size_t bracket = what.find("] ");
        what.rfind("[json.exception.", 0) == 0 && bracket != std::string_view::npos)
        what.remove_prefix(bracket + 2);
    // The library's own line and column are dropped, since they take no account of first_line.
    if (what.rfind("parse error", 0) == 0)
        if (size_t colon = what.find(": "); colon != std::string_view::npos)
            what.remove_prefix(colon + 2);
    return escaped(what);
}

InputError json_syntax_error(std::string_view text, std::size_t position, const std::string &source,
                             const json::exception &error, uint64_t first_line) {
    // A count of characters read is one more than the last one's offset; zero stays zero, as the
    // unsigned subtraction would wrap.
    uint64_t offset = position == 0 ? 0 : position - 1;
    return InputError(text_location(text, offset, source, first_line) + ": not valid JSON (" +
                      json_problem(error) + ").");
}

json parse_json_document(std::string_view text, const std::string &source, uint64_t first_line) {
    json result;
    LocatingDomParser parser(result, text, source, first_line);
    json::sax_parse(text.begin(), text.end(), &parser);
    return result;
}

}  // namespace velk::host
