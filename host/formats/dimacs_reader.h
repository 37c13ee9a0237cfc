// Reading a challenge from DIMACS CNF text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/formats/challenge_value.h"

namespace velk::host {

// DIMACS CNF: comment lines ("c ..."), one "p cnf VARIABLES CLAUSES" header
// before the clauses, then clauses as integer literals each ended by 0 (a
// clause may span lines, a line may hold several). A line "%" ends the
// formula early, as in the SATLIB benchmark files. The seed is taken from a
// "c seed <64 hex digits>" line, else it is 32 zero bytes; any other
// comment, one that begins "c seed" included, is only a comment.
//
// The header is checked against the clauses: every literal must name a
// variable in 1..VARIABLES and exactly CLAUSES clauses must follow. A fault
// throws InputError with one sentence naming `source` and the
// line.
//
// The text comes in pieces, cut anywhere (a word or a line may straddle
// two): the reader holds only the challenge built so far and the piece of
// a line or word still open, and a fault is thrown by the read() of the
// piece where it is found.
class DimacsReader {
public:
    explicit DimacsReader(std::string source);
    ~DimacsReader();
    DimacsReader(const DimacsReader &) = delete;
    DimacsReader &operator=(const DimacsReader &) = delete;

    // The text's whole size when known ahead (0 when not), a hint for how
    // much room the clauses may take.
    void expect(uint64_t text_bytes);
    void read(std::string_view piece);
    // The text has ended: the checks that need the whole of it, then the
    // challenge.
    ChallengeValue finish();

private:
    class Parser;
    std::unique_ptr<Parser> parser_;
};

// The challenge of a whole DIMACS text, read as above.
ChallengeValue parse_dimacs(std::string_view text, const std::string &source);

}  // namespace velk::host
