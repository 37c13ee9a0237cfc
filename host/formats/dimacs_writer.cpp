/*
 * Streams a challenge out in one pass, taking the header's clause count from the same list it then
 * writes; an empty clause becomes a bare 0 line.
 */
#include "host/formats/dimacs_writer.h"

#include "host/formats/seed_text.h"

namespace velk::host {

void write_dimacs(std::ostream &out, const ChallengeValue &challenge) {
    out << "c seed " << seed_hex(challenge.seed) << '\n'
        << "p cnf " << challenge.num_variables << ' ' << challenge.clauses.size() << '\n';
    for (const auto &clause : challenge.clauses) {
        for (int32_t literal : clause) out << literal << ' ';
        out << "0\n";
    }
}

}  // namespace velk::host
