/*
 * Compares the raw words of argv with the names registered in the CLI11 application, without
 * needing a parse. command_word_problem judges the first word; option_word_problem judges the
 * words after a known command and stays silent when the command is unknown, so the two do not both
 * object to one command line. An empty result means there is nothing to say here and the parser
 * may judge the rest. plain_parse_message then rewords the complaints that the parser itself
 * makes.
 */
#include "command_words.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <vector>

#include "host/formats/escaped_text.h"

namespace velk::cli {

namespace {

// Edits (insertions, deletions, substitutions, swaps of neighbours) that
// turn `a` into `b`.
size_t edit_distance(const std::string &a, const std::string &b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b. The extra row
    // and column stand for the empty beginning, reached by deleting or inserting every letter.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Two neighbours swapped count as one edit: "sovle" is 1 from "solve", where two
            // substitutions would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// " (did you mean 'NEAREST'?)" when one of `names` is a near miss of
// `word` (a typing slip); empty when every name is farther.
std::string suggestion(const std::string &word, const std::vector<std::string> &names) {
    std::string nearest;
    // With no names to compare, this stays above any limit below and the suggestion is empty.
    size_t nearest_distance = SIZE_MAX;
    for (const std::string &name : names)
        if (size_t distance = edit_distance(word, name); distance < nearest_distance) {
            nearest = name;
            nearest_distance = distance;
        }
    // Words of up to 8 letters may be 2 edits away; longer ones get a third of their length, so 12
    // letters allow 4.
    return nearest_distance <= std::max<size_t>(2, word.size() / 3)
               ? " (did you mean '" + nearest + "'?)"
               : "";
}

// A word that is an option's value rather than an option: a negative number.
bool is_negative_number(const std::string &word) {
    // "-5" and "-.5" are values, "-x" is not. The cast matters because isdigit is undefined for a
    // negative char.
    return word.size() >= 2 && word[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(word[1])) || word[1] == '.');
}

}  // namespace

std::optional<std::string> command_word_problem(const CLI::App &app, int argc, char **argv) {
    std::vector<std::string> names;
    // The empty filter asks CLI11 for the registered subcommands; called with no argument it would
    // give only those already parsed.
    for (const CLI::App *command : app.get_subcommands({})) names.push_back(command->get_name());
    std::string list;
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    if (argc < 2) return "name a command: " + list + " (see 'velk --help').";
    std::string word = argv[1];
    // A leading dash is left to the parser, as in "velk --help". An empty first word has the null
    // character here and is reported as an unknown command.
    if (word[0] == '-' || std::find(names.begin(), names.end(), word) != names.end())
        return std::nullopt;
    // A near miss is a typing slip; anything farther gets the whole list only.
    return "'" + host::escaped(word) + "' is not a velk command" + suggestion(word, names) +
           "; the commands are " + list + " (see 'velk --help').";
}

std::optional<std::string> option_word_problem(const CLI::App &app, int argc, char **argv) {
    if (argc < 2 || argv[1][0] == '-') return std::nullopt;
    const CLI::App *command = nullptr;
    for (const CLI::App *candidate : app.get_subcommands({}))
        if (candidate->get_name() == argv[1]) command = candidate;
    if (command == nullptr) return std::nullopt;
    std::vector<std::string> names;
    for (const CLI::Option *option : command->get_options()) {
        // CLI11 hands the names out without dashes; they are put back so that they compare with
        // words as typed.
        for (const std::string &name : option->get_lnames()) names.push_back("--" + name);
        for (const std::string &name : option->get_snames()) names.push_back("-" + name);
    }
    std::string path = app.get_name() + " " + command->get_name();
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        // After "--" every word is a value; "-" is standard input.
        if (word == "--") return std::nullopt;
        if (word.size() < 2 || word[0] != '-' || is_negative_number(word)) continue;
        // "--jobs=4" is looked up as "--jobs"; without '=' the whole word is kept.
        std::string name = word.substr(0, word.find('='));
        const CLI::Option *option = command->get_option_no_throw(name);
        if (option == nullptr)
            return "'" + host::escaped(name) + "' is not an option of " + path +
                   suggestion(name, names) + "; its options are in '" + path + " --help'.";
        // The option's value, when it takes one and was not given after '=',
        // is the next word, whatever it looks like.
        if (name.size() == word.size() && option->get_items_expected_min() > 0) ++i;
    }
    return std::nullopt;
}

// Each pattern has to match the parser's whole message. A message worded in any other way falls
// through to the end and is shown as it came, escaped.
std::string plain_parse_message(const CLI::ParseError &error) {
    std::string message = error.what();
    std::smatch match;
    static const std::regex kTooMany("(\\S+): At Most 1 required but received (\\d+)");
    if (std::regex_match(message, match, kTooMany))
        return match[1].str() + " is given " + match[2].str() + " times; give it once";
    static const std::regex kTooFew("(\\S+): At least (\\d+) required but received (\\d+)");
    if (std::regex_match(message, match, kTooFew))
        return match[1].str() + " needs " + match[2].str() + " values but has " + match[3].str();
    // "--timeout: 1 required SECONDS missing" becomes "--timeout needs a value (SECONDS)".
    static const std::regex kMissing("(\\S+): \\d+ required (\\S+) missing");
    if (std::regex_match(message, match, kMissing))
        return match[1].str() + " needs a value (" + match[2].str() + ")";
    static const std::regex kNotAmong("(\\S+): (.*) not in \\{(.*)\\}");
    if (std::regex_match(message, match, kNotAmong))
        return match[1].str() + ": '" + host::escaped(match[2].str()) + "' is not one of " +
               std::regex_replace(match[3].str(), std::regex(","), ", ");
    return host::escaped(message);
}

}  // namespace velk::cli
