// Reading an assignment from a file in any of the forms velk writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/variable_value.h"

namespace velk::host {

enum class SolutionForm {
    SolutionText,  // the Solution text form: every variable assigned
    ValueLines,    // "v" lines or a MiniSat result: variables may be left out
    SolveJson,     // the last report of `velk solve --json`: every variable assigned
};

struct Assignment {
    std::vector<Value> values;
    SolutionForm form;
};

// Reads `text`, recognised by content:
// - first non-space character '{': the JSON that `velk solve --json`
//   prints; its last report is the assignment;
// - a MiniSat result file: "SAT", then the literals up to their final 0;
// - lines of the satisfiability-competition output ("c", "s" and "v"
//   lines, as `velk solve` prints), read as batch reads a solver's output
//   (competition_output.h): the "v" literals up to their final 0, which
//   may be left out when every variable is given; a status line of
//   UNKNOWN claims no assignment, one of UNSATISFIABLE none either;
// - otherwise the Solution text form.
// Variables the literals leave out stay unassigned; a literal naming a
// variable beyond `max_variables` (the challenge's count) is refused as it is
// read. Throws std::invalid_argument naming `source` and what is wrong, and
// listing the forms read when the text is none of them.
Assignment parse_solution_file(std::string_view text, const std::string &source,
                               uint64_t max_variables);

}  // namespace velk::host
