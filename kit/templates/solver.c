/* @NAME@: a WalkSAT local search, written against velk/module.h.
 *
 * It reports the all-false assignment at once, then starts from a random
 * assignment drawn from the challenge seed and repeats: pick an unsatisfied
 * clause uniformly; flip its variable whose flip breaks the fewest satisfied
 * clauses (the first on a tie), unless that breaks some, and then with
 * probability `noise` one of its variables at random instead; until no
 * clause is unsatisfied (reported) or `max_flips` flips are spent. */
#include <velk/module.h>

#include <stdint.h>

const char velk_module_help_text[] =
    "@NAME@: WalkSAT. Hyperparameters (one JSON object, both optional):\n"
    "  noise      probability of a random walk step, 0 to 1 (default 0.5)\n"
    "  max_flips  flips before giving up, 0 or more (default 10000000)\n";

/* Index of literal +v or -v in the occurrence table: 2(v - 1), +1 if negative. */
static uint64_t literal_index(int32_t literal) {
    int64_t v = literal < 0 ? -(int64_t)literal : literal;
    return 2 * (uint64_t)(v - 1) + (literal < 0);
}

typedef struct Search {
    const VelkChallenge *challenge;
    uint8_t *assignment;  /* variable v at v - 1 */
    uint32_t *true_count; /* true literals of each clause */
    uint64_t *first;      /* occurrences of literal l: clause_of[first[l] .. first[l + 1]) */
    uint32_t *clause_of;
    uint32_t *unsat;    /* the unsatisfied clauses, in any order */
    uint32_t *position; /* where each unsatisfied clause sits in unsat */
    uint64_t unsat_count;
} Search;

static int is_true(const Search *s, int32_t literal) {
    int64_t v = literal < 0 ? -(int64_t)literal : literal;
    return s->assignment[v - 1] == (literal > 0);
}

/* Flips variable v: clauses of its new true literal gain one, those of the old lose one. */
static void flip(Search *s, uint64_t v) {
    uint64_t now_true = 2 * (v - 1) + (s->assignment[v - 1] != 0);
    uint64_t now_false = now_true ^ 1;
    s->assignment[v - 1] ^= 1;
    for (uint64_t k = s->first[now_true]; k < s->first[now_true + 1]; ++k) {
        uint32_t c = s->clause_of[k];
        if (s->true_count[c]++ == 0) {
            uint32_t last = s->unsat[--s->unsat_count];
            s->unsat[s->position[c]] = last;
            s->position[last] = s->position[c];
        }
    }
    for (uint64_t k = s->first[now_false]; k < s->first[now_false + 1]; ++k) {
        uint32_t c = s->clause_of[k];
        if (--s->true_count[c] == 0) {
            s->position[c] = (uint32_t)s->unsat_count;
            s->unsat[s->unsat_count++] = c;
        }
    }
}

/* Satisfied clauses that flipping the variable of the false `literal` leaves unsatisfied. */
static uint64_t break_count(const Search *s, int32_t literal) {
    uint64_t opposite = literal_index(literal) ^ 1, broken = 0;
    for (uint64_t k = s->first[opposite]; k < s->first[opposite + 1]; ++k)
        broken += s->true_count[s->clause_of[k]] == 1;
    return broken;
}

static void walk(Search *s, VelkFastRng *rng, double noise, int64_t max_flips) {
    const VelkLiteralList *clauses = s->challenge->clauses.clauses;
    for (int64_t flips = 0; s->unsat_count != 0 && flips < max_flips; ++flips) {
        VelkIntRange pick = velk_int_range(0, (int32_t)s->unsat_count);
        const VelkLiteralList *clause = &clauses[s->unsat[velk_int_range_sample(&pick, rng)]];
        int32_t chosen = clause->literals[0];
        uint64_t fewest = UINT64_MAX;
        for (uint64_t j = 0; j < clause->length; ++j) {
            uint64_t broken = break_count(s, clause->literals[j]);
            if (broken < fewest) fewest = broken, chosen = clause->literals[j];
        }
        if (fewest != 0 && velk_fast_rng_bernoulli(rng, noise)) {
            VelkIntRange any = velk_int_range(0, (int32_t)clause->length);
            chosen = clause->literals[velk_int_range_sample(&any, rng)];
        }
        flip(s, (uint64_t)(chosen < 0 ? -(int64_t)chosen : chosen));
    }
}

VelkErrorHandle velk_module_solve(const VelkChallenge *challenge, VelkReporter reporter,
                                  const VelkHyperparameters *hyperparameters) {
    const uint64_t n = challenge->num_variables, m = challenge->clauses.length;
    const VelkLiteralList *clauses = challenge->clauses.clauses;
    double noise = 0.5;
    int64_t max_flips = 10000000;
    /* Everything that can fail is checked before anything is held. */
    velk_module_number(hyperparameters, "noise", &noise);
    velk_module_integer(hyperparameters, "max_flips", &max_flips);
    if (!(noise >= 0 && noise <= 1)) VELK_MODULE_FAIL("noise is not between 0 and 1");
    if (max_flips < 0) VELK_MODULE_FAIL("max_flips is negative");
    if (n > INT32_MAX || m > INT32_MAX) VELK_MODULE_FAIL("the challenge is too large");
    uint64_t literals = 0;
    int has_empty_clause = 0;
    for (uint64_t c = 0; c < m; ++c) {
        has_empty_clause |= clauses[c].length == 0;
        if (clauses[c].length > INT32_MAX) VELK_MODULE_FAIL("a clause is too long");
        for (uint64_t j = 0; j < clauses[c].length; ++j) {
            int32_t literal = clauses[c].literals[j];
            if (literal == 0 || literal < -(int64_t)n || literal > (int64_t)n)
                VELK_MODULE_FAIL("a literal names no variable of the challenge");
        }
        literals += clauses[c].length;
    }

    Search s = {challenge, velk_module_obtain_zeroed(n, 1, 1), 0, 0, 0, 0, 0, 0};
    velk_module_report(reporter, s.assignment, n);
    if (has_empty_clause) {
        velk_module_release(s.assignment, n, 1, 1);
        return 0;
    }
    VelkFastRng rng = velk_fast_rng_from_bytes(challenge->seed);
    for (uint64_t v = 0; v < n; ++v) s.assignment[v] = (uint8_t)(velk_fast_rng_next64(&rng) >> 63);
    s.true_count = velk_module_obtain_zeroed(m, sizeof(uint32_t), sizeof(uint32_t));
    s.first = velk_module_obtain_zeroed(2 * n + 1, sizeof(uint64_t), sizeof(uint64_t));
    s.clause_of = velk_module_obtain_zeroed(literals, sizeof(uint32_t), sizeof(uint32_t));
    s.unsat = velk_module_obtain_zeroed(m, sizeof(uint32_t), sizeof(uint32_t));
    s.position = velk_module_obtain_zeroed(m, sizeof(uint32_t), sizeof(uint32_t));
    /* Occurrences counted, summed into each run's end, then placed from the
     * end down, which leaves first[l] at the start of literal l's run. */
    for (uint64_t c = 0; c < m; ++c)
        for (uint64_t j = 0; j < clauses[c].length; ++j)
            ++s.first[literal_index(clauses[c].literals[j])];
    for (uint64_t l = 1; l < 2 * n; ++l) s.first[l] += s.first[l - 1];
    s.first[2 * n] = literals;
    for (uint64_t c = 0; c < m; ++c) {
        for (uint64_t j = 0; j < clauses[c].length; ++j) {
            int32_t literal = clauses[c].literals[j];
            s.clause_of[--s.first[literal_index(literal)]] = (uint32_t)c;
            s.true_count[c] += is_true(&s, literal);
        }
        if (s.true_count[c] == 0) {
            s.position[c] = (uint32_t)s.unsat_count;
            s.unsat[s.unsat_count++] = (uint32_t)c;
        }
    }
    walk(&s, &rng, noise, max_flips);
    if (s.unsat_count == 0) velk_module_report(reporter, s.assignment, n);

    velk_module_release(s.position, m, sizeof(uint32_t), sizeof(uint32_t));
    velk_module_release(s.unsat, m, sizeof(uint32_t), sizeof(uint32_t));
    velk_module_release(s.clause_of, literals, sizeof(uint32_t), sizeof(uint32_t));
    velk_module_release(s.first, 2 * n + 1, sizeof(uint64_t), sizeof(uint64_t));
    velk_module_release(s.true_count, m, sizeof(uint32_t), sizeof(uint32_t));
    velk_module_release(s.assignment, n, 1, 1);
    return 0;
}
