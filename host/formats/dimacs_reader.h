// Reading a challenge from DIMACS CNF text.
#pragma once

#include <string>
#include <string_view>

#include "host/formats/challenge_value.h"

namespace velk::host {

// Parses DIMACS CNF: comment lines ("c ..."), one "p cnf VARIABLES CLAUSES"
// header before the clauses, then clauses as integer literals each ended by
// 0 (a clause may span lines, a line may hold several). A line "%" ends the
// formula early, as in the SATLIB benchmark files. The seed is taken from a
// "c seed <64 hex digits>" line, else it is 32 zero bytes; any other comment,
// one that begins "c seed" included, is only a comment.
//
// The header is checked against the clauses: every literal must name a
// variable in 1..VARIABLES and exactly CLAUSES clauses must follow. Throws
// std::invalid_argument with one sentence naming `source` and the line.
ChallengeValue parse_dimacs(std::string_view text, const std::string &source);

}  // namespace velk::host
