// What the user knows of the instances of a campaign: for each, whether it
// is satisfiable, unsatisfiable or unknown. From a file of one line per
// instance ("PATH ANSWER" or "SHA256 ANSWER"), and from an instance's own
// "c expected: ANSWER" comment among the lines before its "p" line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace velk::host {

enum class ExpectedAnswer { Satisfiable, Unsatisfiable, Unknown };

// "sat", "unsat" or "unknown".
const char *expected_answer_name(ExpectedAnswer answer);

class ExpectedAnswers {
public:
    // Adds the lines of `text` (named `source` in messages): each an
    // instance's path or the SHA-256 of its text (64 hex digits), a space,
    // and sat, unsat or unknown; blank lines and lines beginning with '#'
    // are skipped. A path may hold spaces (the answer is the last word).
    // Throws InputError naming the line when one is of no such form, or
    // when it gives an instance another answer than an earlier line.
    void add_text(std::string_view text, const std::string &source);

    // Adds the answer of a "c expected: ANSWER" comment before the "p" line
    // of the instance file at `path`, keyed by `sha256`, when the file can
    // be read, holds such a comment and its text's SHA-256 is `sha256` (a
    // file changed since the campaign says nothing of it). Each path is
    // read once; a file that cannot be read is passed over.
    void add_instance_comment(const std::string &path, const std::string &sha256);

    // The answer known for the instance of a result line: by its
    // instance_sha256, else by its path; absent when none is known.
    std::optional<ExpectedAnswer> of(const nlohmann::json &line) const;

    // Where the answer of() gives was taken from ("answers.txt line 3",
    // "the comment of x.cnf"), for messages.
    std::string source_of(const nlohmann::json &line) const;

    bool empty() const { return by_sha256_.empty() && by_path_.empty(); }

private:
    struct Known {
        ExpectedAnswer answer;
        std::string where;
    };
    void add(std::map<std::string, Known> &into, const std::string &key, Known known);
    const Known *find(const nlohmann::json &line) const;

    std::map<std::string, Known> by_sha256_, by_path_;
    std::set<std::string> comments_read_;
};

// The answer a comment line of a DIMACS file gives ("c expected: unsat"),
// absent for any other line.
std::optional<ExpectedAnswer> expected_answer_comment(std::string_view line);

}  // namespace velk::host
