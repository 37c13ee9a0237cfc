/*
 * Collects known answers for instances and looks them up for a result line. Answers come from
 * lists that give a key and an answer per line, and from a comment in the header of the instance
 * file itself; both go through one insertion that refuses contradictions. They are kept in two
 * maps, by SHA-256 and by normalised path, and a lookup asks the digest first and the path next.
 * Sources have to be added before the lookups, which read only the maps.
 */
#include "host/campaigns/expected_answers.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "host/formats/content_hash.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/input_file.h"
#include "host/formats/text_words.h"

namespace velk::host {

namespace {

// Compares with the names expected_answer_name gives, so reading and printing share one set of
// words. Case counts: "SAT" gives nothing.
std::optional<ExpectedAnswer> answer_named(std::string_view word) {
    for (ExpectedAnswer answer :
         {ExpectedAnswer::Satisfiable, ExpectedAnswer::Unsatisfiable, ExpectedAnswer::Unknown})
        if (word == expected_answer_name(answer)) return answer;
    return std::nullopt;
}

// Lower case only: a digest written with upper case letters is not recognised, and add_text then
// files it as a path.
bool is_sha256(std::string_view text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// "./a/../b.cnf" and "b.cnf" name one file.
std::string normal_path(const std::string &path) {
    // Works on the text alone: links are not resolved, and a relative and an absolute path to one
    // file stay different keys.
    return std::filesystem::path(path).lexically_normal().string();
}

std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// Reads an instance's text: its header's answer, then (only when there is
// one) the rest, for the digest that ties the answer to the campaign's
// instance.
class CommentReader : public TextReceiver {
public:
    struct HeaderHasNone {};

    // A piece may end in the middle of a line, so the unfinished part waits in `line_` for the
    // next one. The digest takes every piece whole, also after the header is done.
    void take(std::string_view piece) override {
        digest_.add(piece);
        if (header_done_) return;
        for (char c : piece) {
            if (c != '\n') {
                if (line_.size() < 256) line_ += c;
                continue;
            }
            end_line();
            if (header_done_) break;
        }
    }

    void finish() {
        if (!header_done_) end_line();
    }

    std::optional<ExpectedAnswer> answer() const { return answer_; }
    std::string sha256() { return digest_.hex(); }

private:
    void end_line() {
        std::vector<std::string_view> words = words_of(line_);
        // The first line whose first word does not begin with 'c' ends the header. With no answer
        // by then, the throw stops the reading and spares hashing the rest of the file. The first
        // answer found stands.
        if (!words.empty() && words[0][0] != 'c') {
            header_done_ = true;
            if (!answer_) throw HeaderHasNone{};
        } else if (!answer_) {
            answer_ = expected_answer_comment(line_);
        }
        line_.clear();
    }

    Sha256Digest digest_;
    std::string line_;
    bool header_done_ = false;
    std::optional<ExpectedAnswer> answer_;
};

}  // namespace

const char *expected_answer_name(ExpectedAnswer answer) {
    switch (answer) {
        case ExpectedAnswer::Satisfiable:
            return "sat";
        case ExpectedAnswer::Unsatisfiable:
            return "unsat";
        case ExpectedAnswer::Unknown:
            return "unknown";
    }
    return "unknown";
}

std::optional<ExpectedAnswer> expected_answer_comment(std::string_view line) {
    std::vector<std::string_view> words = words_of(line);
    // Exactly three words: "c expected: sat" is read, "c expected: sat maybe" is not.
    if (words.size() != 3 || words[0] != "c" || words[1] != "expected:") return std::nullopt;
    return answer_named(words[2]);
}

void ExpectedAnswers::add(std::map<std::string, Known> &into, const std::string &key, Known known) {
    // The first source stays on record. The same answer again changes nothing; a different one,
    // "unknown" against "sat" too, is an error naming both sources.
    auto [found, added] = into.try_emplace(key, known);
    if (!added && found->second.answer != known.answer)
        throw InputError(known.where + " gives " + escaped(key) + " as " +
                         expected_answer_name(known.answer) + ", and " + found->second.where +
                         " as " + expected_answer_name(found->second.answer) + ".");
}

void ExpectedAnswers::add_text(std::string_view text, const std::string &source) {
    uint64_t number = 0;
    for (std::string_view line : lines_of(text)) {
        ++number;
        std::string where = source + " line " + std::to_string(number);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<std::string_view> words = words_of(line);
        if (words.empty() || words[0][0] == '#') continue;
        size_t space = line.find_last_of(" \t");
        std::optional<ExpectedAnswer> answer =
            words.size() < 2 ? std::nullopt : answer_named(words.back());
        if (!answer)
            throw InputError(where + " reads '" + escaped(line) +
                             "': expected an instance's path or SHA-256, a space, and sat, unsat "
                             "or unknown.");
        // The key runs up to the last blank, not the first, so a path may hold spaces: "my
        // dir/a.cnf sat" gives "my dir/a.cnf".
        std::string_view key = line.substr(0, space);
        while (!key.empty() && is_blank(key.back())) key.remove_suffix(1);
        while (!key.empty() && is_blank(key.front())) key.remove_prefix(1);
        if (is_sha256(key))
            add(by_sha256_, std::string(key), {*answer, where});
        else
            add(by_path_, normal_path(std::string(key)), {*answer, where});
    }
}

void ExpectedAnswers::add_instance_comment(const std::string &path, const std::string &sha256) {
    // A path is tried once at most, whatever came of it; a later call with another digest returns
    // here.
    if (path.empty() || !comments_read_.insert(path).second) return;
    // Only a regular file: a FIFO or a device would block or never end.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
    CommentReader reader;
    // Errors in reading end here without an answer, while a contradiction found by the `add` below
    // reaches the caller.
    try {
        stream_input_file(path, kDefaultInputLimit, reader);
        reader.finish();
    } catch (const CommentReader::HeaderHasNone &) {
        return;
    } catch (const InputError &) {
        return;
    }
    // A file changed since the campaign has another digest, and its comment says nothing of the
    // instance that was run.
    if (!reader.answer() || reader.sha256() != sha256) return;
    add(by_sha256_, sha256, {*reader.answer(), "the comment of " + escaped(path)});
}

// The result points into the maps, and is null when neither knows the line.
const ExpectedAnswers::Known *ExpectedAnswers::find(const nlohmann::json &line) const {
    auto by_digest = by_sha256_.find(text_of(line, "instance_sha256"));
    if (by_digest != by_sha256_.end()) return &by_digest->second;
    std::string path = text_of(line, "instance");
    if (path.empty()) return nullptr;
    auto by_path = by_path_.find(normal_path(path));
    return by_path == by_path_.end() ? nullptr : &by_path->second;
}

std::optional<ExpectedAnswer> ExpectedAnswers::of(const nlohmann::json &line) const {
    const Known *known = find(line);
    return known ? std::optional(known->answer) : std::nullopt;
}

std::string ExpectedAnswers::source_of(const nlohmann::json &line) const {
    const Known *known = find(line);
    return known ? known->where : std::string();
}

}  // namespace velk::host
