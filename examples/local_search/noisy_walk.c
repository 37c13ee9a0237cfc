// noisy-walk: a small local-search SAT solver, shipped as an example of an
// external solver that velk runs through a profile of the user's
// (profile.json beside this file), so that a campaign shows flips for more
// than the module.
//
//   noisy-walk [--seed N] [--max-flips N] [--noise P] FILE
//
// FILE is plain DIMACS CNF. From an assignment drawn at random it repeats:
// take an unsatisfied clause at random; flip a variable of it whose flip
// leaves every satisfied clause satisfied, or else, with probability P (by
// default 0.5), a variable of it drawn at random, or else the variable
// whose flip unsatisfies the fewest clauses (the first of equals). It stops
// when every clause is satisfied (`s SATISFIABLE`, the model on `v` lines,
// exit status 10) or after --max-flips flips (`s UNKNOWN`, exit status 0;
// without the option it searches until it is killed); an empty clause is
// `s UNSATISFIABLE` (exit status 20). It always prints `c flips N` before
// its answer. Every seed is its own run: the seed's 64 bits start a
// SplitMix64 stream. Errors are one line on standard error and exit
// status 1.
#include <errno.h>
#include <inttypes.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kExitUnknown = 0, kExitError = 1, kExitSatisfiable = 10, kExitUnsatisfiable = 20 };

// The most variables and literals read: far beyond an example's instances,
// and small enough that every index below fits in 32 bits.
#define MAX_VARIABLES 10000000u
#define MAX_LITERALS 100000000u

static const char *program = "noisy-walk";

static _Noreturn void fail(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    fprintf(stderr, "%s: ", program);
    vfprintf(stderr, format, arguments);
    fputc('\n', stderr);
    va_end(arguments);
    exit(kExitError);
}

static void *allocated(size_t count, size_t size) {
    void *memory = calloc(count ? count : 1, size);
    if (!memory) fail("out of memory for %zu items of %zu bytes", count, size);
    return memory;
}

// --- Random numbers --------------------------------------------------------

static uint64_t random_state;

static uint64_t next_random(void) {
    uint64_t z = (random_state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

// A number in [0, bound), bound > 0, without the bias of a remainder.
static uint32_t random_below(uint32_t bound) {
    uint64_t product = (next_random() >> 32) * bound;
    uint32_t low = (uint32_t)product;
    if (low < bound) {
        uint32_t threshold = (uint32_t)(-bound) % bound;
        while (low < threshold) {
            product = (next_random() >> 32) * bound;
            low = (uint32_t)product;
        }
    }
    return (uint32_t)(product >> 32);
}

// --- The instance ----------------------------------------------------------

// Literals are numbered 2v (v true) and 2v + 1 (v false), v from 0.
typedef struct {
    uint32_t variables, clauses;
    uint32_t *clause_start;  // clauses + 1 offsets into literals
    uint32_t *literals;
    uint32_t *occurrence_start;  // 2 * variables + 1 offsets into occurrences
    uint32_t *occurrences;       // the clauses each literal is in
    bool empty_clause;
} Formula;

static uint32_t literal_of(long value) {
    uint32_t variable = (uint32_t)(labs(value) - 1);
    return 2 * variable + (value < 0);
}

// Reads the next whole number of the file, skipping blanks and comment
// lines; false at the end of the file.
static bool read_number(FILE *file, const char *path, uint64_t *line, long *value) {
    int c;
    for (;;) {
        c = getc(file);
        if (c == '\n') ++*line;
        if (c == 'c') {
            while ((c = getc(file)) != EOF && c != '\n') {}
            if (c == '\n') ++*line;
            continue;
        }
        if (c == EOF) {
            if (ferror(file)) fail("%s: %s", path, strerror(errno));
            return false;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
    }
    bool negative = c == '-';
    if (negative) c = getc(file);
    if (c < '0' || c > '9') fail("%s line %" PRIu64 ": a number was expected", path, *line);
    long number = 0;
    for (; c >= '0' && c <= '9'; c = getc(file)) {
        if (number > (long)MAX_VARIABLES)
            fail("%s line %" PRIu64 ": number too large", path, *line);
        number = number * 10 + (c - '0');
    }
    if (c != EOF) ungetc(c, file);  // a line's end is counted where it is skipped
    *value = negative ? -number : number;
    return true;
}

static void read_header(FILE *file, const char *path, uint64_t *line, Formula *formula) {
    int c;
    for (;;) {
        c = getc(file);
        if (c == 'c') {
            while ((c = getc(file)) != EOF && c != '\n') {}
            ++*line;
        } else if (c == '\n') {
            ++*line;
        } else {
            break;
        }
    }
    unsigned long variables, clauses;
    if (c != 'p' || fscanf(file, " cnf %lu %lu", &variables, &clauses) != 2)
        fail("%s line %" PRIu64 ": a 'p cnf VARIABLES CLAUSES' line was expected", path, *line);
    if (variables > MAX_VARIABLES || clauses > MAX_LITERALS)
        fail("%s line %" PRIu64 ": more than %u variables or %u clauses", path, *line,
             MAX_VARIABLES, MAX_LITERALS);
    formula->variables = (uint32_t)variables;
    formula->clauses = (uint32_t)clauses;
}

// Reads the clauses, each without repeated literals; a clause that holds a
// literal and its negation is always satisfied and left out.
static void read_formula(const char *path, Formula *formula) {
    FILE *file = fopen(path, "r");
    if (!file) fail("%s: %s", path, strerror(errno));
    uint64_t line = 1;
    read_header(file, path, &line, formula);
    uint32_t declared = formula->clauses, clauses_read = 0, kept = 0;
    uint32_t capacity = 1024, count = 0;
    formula->clause_start = allocated((size_t)declared + 1, sizeof(uint32_t));
    formula->literals = allocated(capacity, sizeof(uint32_t));
    uint8_t *seen = allocated(2 * (size_t)formula->variables, 1);
    bool tautology = false;
    long value;
    while (read_number(file, path, &line, &value)) {
        if (value == 0) {
            if (clauses_read++ == declared)
                fail("%s line %" PRIu64 ": more clauses than the header's %u", path, line,
                     declared);
            uint32_t first = formula->clause_start[kept];
            for (uint32_t i = first; i < count; ++i) seen[formula->literals[i]] = 0;
            if (tautology) {
                count = first;
                tautology = false;
            } else {
                if (count == first) formula->empty_clause = true;
                formula->clause_start[++kept] = count;
            }
            continue;
        }
        if ((unsigned long)labs(value) > formula->variables)
            fail("%s line %" PRIu64 ": literal %ld names no variable of the %u", path, line, value,
                 formula->variables);
        uint32_t literal = literal_of(value);
        if (seen[literal]) continue;
        if (seen[literal ^ 1]) tautology = true;
        seen[literal] = 1;
        if (count == MAX_LITERALS) fail("%s: more than %u literals", path, MAX_LITERALS);
        if (count == capacity) {
            capacity = capacity > MAX_LITERALS / 2 ? MAX_LITERALS : 2 * capacity;
            formula->literals = realloc(formula->literals, (size_t)capacity * sizeof(uint32_t));
            if (!formula->literals) fail("out of memory for %u literals", capacity);
        }
        formula->literals[count++] = literal;
    }
    if (count != formula->clause_start[kept]) fail("%s: the last clause is not ended by 0", path);
    if (clauses_read != declared)
        fail("%s: %u clauses, the header says %u", path, clauses_read, declared);
    formula->clauses = kept;
    fclose(file);
    free(seen);

    uint32_t literal_count = 2 * formula->variables;
    formula->occurrence_start = allocated((size_t)literal_count + 1, sizeof(uint32_t));
    for (uint32_t i = 0; i < count; ++i) ++formula->occurrence_start[formula->literals[i] + 1];
    for (uint32_t l = 0; l < literal_count; ++l)
        formula->occurrence_start[l + 1] += formula->occurrence_start[l];
    formula->occurrences = allocated(count, sizeof(uint32_t));
    uint32_t *filled = allocated(literal_count, sizeof(uint32_t));
    for (uint32_t c = 0; c < formula->clauses; ++c)
        for (uint32_t i = formula->clause_start[c]; i < formula->clause_start[c + 1]; ++i) {
            uint32_t literal = formula->literals[i];
            formula->occurrences[formula->occurrence_start[literal] + filled[literal]++] = c;
        }
    free(filled);
}

// --- The search ------------------------------------------------------------

typedef struct {
    const Formula *formula;
    uint8_t *value;           // per variable, 1 when true
    uint32_t *true_literals;  // per clause
    uint32_t *unsatisfied;    // the unsatisfied clauses, in no order
    uint32_t *position;       // per clause, its place in unsatisfied
    uint32_t unsatisfied_count;
} Search;

static bool literal_true(const Search *search, uint32_t literal) {
    return search->value[literal >> 1] != (literal & 1);
}

static void mark_unsatisfied(Search *search, uint32_t clause) {
    search->position[clause] = search->unsatisfied_count;
    search->unsatisfied[search->unsatisfied_count++] = clause;
}

static void mark_satisfied(Search *search, uint32_t clause) {
    uint32_t last = search->unsatisfied[--search->unsatisfied_count];
    search->unsatisfied[search->position[clause]] = last;
    search->position[last] = search->position[clause];
}

static void start(Search *search) {
    const Formula *formula = search->formula;
    for (uint32_t v = 0; v < formula->variables; ++v) search->value[v] = next_random() >> 63;
    search->unsatisfied_count = 0;
    for (uint32_t c = 0; c < formula->clauses; ++c) {
        uint32_t count = 0;
        for (uint32_t i = formula->clause_start[c]; i < formula->clause_start[c + 1]; ++i)
            count += literal_true(search, formula->literals[i]);
        search->true_literals[c] = count;
        if (count == 0) mark_unsatisfied(search, c);
    }
}

// The satisfied clauses flipping the variable would unsatisfy.
static uint32_t breaks(const Search *search, uint32_t variable) {
    const Formula *formula = search->formula;
    uint32_t literal = 2 * variable + !search->value[variable];  // the one now true
    uint32_t count = 0;
    for (uint32_t i = formula->occurrence_start[literal];
         i < formula->occurrence_start[literal + 1]; ++i)
        count += search->true_literals[formula->occurrences[i]] == 1;
    return count;
}

static void flip(Search *search, uint32_t variable) {
    const Formula *formula = search->formula;
    uint32_t was_true = 2 * variable + !search->value[variable];
    search->value[variable] ^= 1;
    for (uint32_t i = formula->occurrence_start[was_true];
         i < formula->occurrence_start[was_true + 1]; ++i) {
        uint32_t clause = formula->occurrences[i];
        if (--search->true_literals[clause] == 0) mark_unsatisfied(search, clause);
    }
    uint32_t now_true = was_true ^ 1;
    for (uint32_t i = formula->occurrence_start[now_true];
         i < formula->occurrence_start[now_true + 1]; ++i) {
        uint32_t clause = formula->occurrences[i];
        if (search->true_literals[clause]++ == 0) mark_satisfied(search, clause);
    }
}

// The variable of the clause to flip next.
static uint32_t choose(const Search *search, uint32_t clause, double noise) {
    const Formula *formula = search->formula;
    uint32_t first = formula->clause_start[clause],
             size = formula->clause_start[clause + 1] - first;
    uint32_t best = 0, fewest = UINT32_MAX;
    for (uint32_t i = 0; i < size; ++i) {
        uint32_t variable = formula->literals[first + i] >> 1;
        uint32_t count = breaks(search, variable);
        if (count < fewest) fewest = count, best = variable;
    }
    if (fewest > 0 && (double)(next_random() >> 11) * 0x1p-53 < noise)
        best = formula->literals[first + random_below(size)] >> 1;
    return best;
}

// --- The command -----------------------------------------------------------

static uint64_t whole_number(const char *text, const char *option) {
    char *end;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 10);
    if (errno || end == text || *end || text[0] == '-')
        fail("%s takes a whole number from 0 to 2^64 - 1, not '%s'", option, text);
    return value;
}

int main(int argc, char **argv) {
    uint64_t seed = 0, max_flips = UINT64_MAX;
    double noise = 0.5;
    const char *path = NULL;
    for (int i = 1; i < argc; ++i) {
        bool valued = i + 1 < argc;
        if (!strcmp(argv[i], "--seed") && valued) {
            seed = whole_number(argv[++i], "--seed");
        } else if (!strcmp(argv[i], "--max-flips") && valued) {
            max_flips = whole_number(argv[++i], "--max-flips");
        } else if (!strcmp(argv[i], "--noise") && valued) {
            char *end;
            noise = strtod(argv[++i], &end);
            if (end == argv[i] || *end || !(noise >= 0 && noise <= 1))
                fail("--noise takes a probability from 0 to 1, not '%s'", argv[i]);
        } else if (argv[i][0] == '-' && argv[i][1]) {
            fail("unknown option '%s'; usage: %s [--seed N] [--max-flips N] [--noise P] FILE",
                 argv[i], program);
        } else if (path) {
            fail("one FILE only, not '%s' too", argv[i]);
        } else {
            path = argv[i];
        }
    }
    if (!path) fail("usage: %s [--seed N] [--max-flips N] [--noise P] FILE", program);

    Formula formula = {0};
    read_formula(path, &formula);
    if (formula.empty_clause) {
        printf("c flips 0\ns UNSATISFIABLE\n");
        return kExitUnsatisfiable;
    }
    random_state = seed;
    Search search = {.formula = &formula};
    search.value = allocated(formula.variables, 1);
    search.true_literals = allocated(formula.clauses, sizeof(uint32_t));
    search.unsatisfied = allocated(formula.clauses, sizeof(uint32_t));
    search.position = allocated(formula.clauses, sizeof(uint32_t));
    start(&search);
    uint64_t flips = 0;
    while (search.unsatisfied_count > 0 && flips < max_flips) {
        uint32_t clause = search.unsatisfied[random_below(search.unsatisfied_count)];
        flip(&search, choose(&search, clause, noise));
        ++flips;
    }
    printf("c flips %" PRIu64 "\n", flips);
    if (search.unsatisfied_count > 0) {
        printf("s UNKNOWN\n");
        return kExitUnknown;
    }
    printf("s SATISFIABLE\n");
    for (uint32_t v = 0; v < formula.variables; ++v)
        printf("%s%s%" PRIu32 "%s", v % 10 == 0 ? "v" : "", search.value[v] ? " " : " -", v + 1,
               v % 10 == 9 ? "\n" : "");
    printf(formula.variables % 10 == 0 ? "v 0\n" : " 0\n");
    if (fflush(stdout) != 0 || ferror(stdout)) fail("writing the answer: %s", strerror(errno));
    return kExitSatisfiable;
}
