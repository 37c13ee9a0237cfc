/*
 * Renders finished comparisons as aligned plain text: labelled rows for one comparison, or a table
 * with one row per instance. The counts, ratios and averages come ready from the comparison; the
 * code here chooses which rows apply and words the reason when a figure has no value. Both forms
 * build up one string and return it. The penalties passed in must be those the comparison was made
 * with, since labels and charges are printed from them but the averages from the comparison.
 */
#include "host/campaigns/comparison_text.h"

#include <algorithm>

#include "host/formats/escaped_text.h"
#include "host/formats/printf_text.h"

namespace velk::host {

namespace {

// uint64_t is unsigned long on some platforms and unsigned long long on others; the cast makes the
// argument fit %llu on both.
unsigned long long count(uint64_t n) { return (unsigned long long)n; }

// A label in a column of its own, then the value.
std::string row(const char *label, const std::string &value) {
    // The label is padded to 17 characters, the length of "solved by neither", so a row with an
    // empty label continues the value column of the row above.
    return printf_text("%-17s %s\n", label, value.c_str());
}

std::string configuration_line(const Configuration &c) {
    // For a solver command, `module` is printed as the digest of its program, and neither a budget
    // nor hyperparameters are shown.
    if (!c.solver_command.empty())
        return "solver command " + quoted_command(c.solver_command) + " (program sha256 " +
               c.module.substr(0, 12) + ")" + limits_text(c);
    std::string module = c.module.empty() ? "unknown" : c.module.substr(0, 12);
    std::string text = "module " + module + ", budget " + (c.budget.empty() ? "unknown" : c.budget);
    if (c.hyperparameters_sha256.empty())
        text += ", no hyperparameters";
    else
        text += ", hyperparameters " + escaped(c.hyperparameters) + " (sha256 " +
                c.hyperparameters_sha256.substr(0, 12) + ")";
    return text + limits_text(c);
}

std::string side_lines(const char *side, const std::string &name, uint64_t lines,
                       const std::map<Configuration, uint64_t> &configurations) {
    std::string out = row(side, printf_text("%s (%llu pairs)", name.c_str(), count(lines)));
    for (const auto &[configuration, n] : configurations) {
        std::string text = configuration_line(configuration);
        // The configurations count paired lines only, so these numbers add up to the paired pairs
        // and not to the total in the side's first row.
        if (configurations.size() > 1) text += printf_text(": %llu paired", count(n));
        out += row("", text);
    }
    return out;
}

// The ratio line and the sign test line of one figure, or why there are
// none. `what` names the figure as the lines read ("fuel", "wall time").
std::string figure_lines(const char *ratio_label, const char *test_label, const char *what,
                         const char *field, const FigureComparison &f, uint64_t both) {
    std::string out;
    // Without a ratio, the causes are tried in order: no pair solved by both, then the figure
    // missing from all of them; what remains is that the pairs holding the figure have a 0 in it.
    // With 5 pairs both solved, 2 missing and 3 with a zero, the last reason is given.
    if (f.ratios.count == 0) {
        if (both == 0) return row(ratio_label, "none: no pair was solved by both");
        // Only a metered module has fuel; only an older velk's lines lack
        // the times.
        if (f.missing == both)
            return row(
                ratio_label,
                printf_text("none: the lines of the %llu pairs both solved lack %s (%s)",
                            count(both), field,
                            std::string(field) == "fuel_used" ? "an external solver has no fuel"
                                                              : "lines of an older velk"));
        const char *zero_side = f.a_zero >= f.b_zero ? "A" : "B";
        return row(ratio_label,
                   printf_text("none: %s's %s is 0 on the pairs both solved (an unmetered module "
                               "charges no fuel), where a ratio means nothing",
                               zero_side, what));
    }
    out += row(ratio_label,
               printf_text("median %.4g, quartiles %.4g and %.4g (nearest rank), on %zu pairs "
                           "both solved",
                           f.ratios.median, f.ratios.lower_quartile, f.ratios.upper_quartile,
                           f.ratios.count));
    if (f.missing != 0)
        out += row(
            "", printf_text("left out: %llu pairs whose lines lack %s", count(f.missing), field));
    // A pair with 0 on both sides is in both numbers, so they can add up to more than the pairs
    // left out.
    if (f.a_zero + f.b_zero != 0)
        out += row("", printf_text("left out: pairs with %s 0 (A %llu, B %llu), where a ratio "
                                   "means nothing",
                                   what, count(f.a_zero), count(f.b_zero)));
    out += row(test_label,
               printf_text("B less on %llu, more on %llu, as much on %llu: two-sided p = %.4g",
                           count(f.b_less), count(f.b_more), count(f.same), f.p_value));
    return out;
}

// With a time limit the text states the charge as twice that limit, so `seconds` has to be that
// product: a limit of 10 with 20 seconds reads "2 x 10 s = 20 s".
std::string penalty_text(const Penalty &penalty) {
    if (penalty.time_limit)
        return printf_text("an unsolved pair counts 2 x %g s = %g s", *penalty.time_limit,
                           penalty.seconds);
    return printf_text("an unsolved pair counts %g s", penalty.seconds);
}

// The bracket opened in the first piece stays open while the notes are appended, and the return
// closes it. The averages cover `paired` less `missing`: 50 paired and 3 missing read "on 47 of 50
// pairs".
std::string penalised_line(const char *label, const PenalisedTimes &times, const Penalty &penalty,
                           uint64_t paired) {
    std::string text =
        printf_text("A %.3f s, B %.3f s (%s", times.a, times.b, penalty_text(penalty).c_str());
    if (times.a_over_limit + times.b_over_limit != 0)
        text += printf_text("; solved after the limit, so counted unsolved: A %llu, B %llu",
                            count(times.a_over_limit), count(times.b_over_limit));
    if (times.missing != 0)
        text += printf_text("; on %llu of %llu pairs, the others' lines lack the time",
                            count(paired - times.missing), count(paired));
    return row(label, text + ")");
}

}  // namespace

std::string comparison_text(const Comparison &c, const std::string &a_name,
                            const std::string &b_name, const Penalties &penalties) {
    std::string out;
    out += side_lines("A", a_name, c.a_lines, c.a_configurations);
    out += side_lines("B", b_name, c.b_lines, c.b_configurations);
    out += row("paired", printf_text("%llu (in A only %llu, in B only %llu)", count(c.paired),
                                     count(c.a_only), count(c.b_only)));
    out += row("solved means", solved_rule_text(c.rule));
    // The row appears only when a side claims unsatisfiability; the rule decides whether those
    // claims are in the solved counts below.
    if (c.a_unsatisfiable + c.b_unsatisfiable != 0)
        out += row("unsat claims",
                   printf_text("A %llu, B %llu, unchecked: %s", count(c.a_unsatisfiable),
                               count(c.b_unsatisfiable),
                               c.rule == SolvedRule::Satisfiable
                                   ? "not counted solved (--solved sat+unsat counts them)"
                                   : "counted solved"));
    out += row("solved by both", std::to_string(c.solved_both));
    out += row("solved by A only", std::to_string(c.solved_a_only));
    out += row("solved by B only", std::to_string(c.solved_b_only));
    out += row("solved by neither", std::to_string(c.solved_neither));
    out += row("McNemar's test",
               printf_text("solved by A only %llu, by B only %llu: exact two-sided p = %.4g",
                           count(c.solved_a_only), count(c.solved_b_only), c.mcnemar_p));
    out += figure_lines("fuel ratio B/A", "sign test, fuel", "fuel used", "fuel_used", c.fuel,
                        c.solved_both);
    out += figure_lines("wall ratio B/A", "sign test, wall", "wall time", "wall_seconds", c.wall,
                        c.solved_both);
    out += figure_lines("cpu ratio B/A", "sign test, cpu", "CPU time", "cpu_seconds", c.cpu,
                        c.solved_both);
    // Flips where the runners count them (lines of an older velk have none).
    if (c.flips.missing < c.solved_both)
        out += figure_lines("flips ratio B/A", "sign test, flips", "flips", "flips", c.flips,
                            c.solved_both);
    if (!penalties.wall && !penalties.cpu) {
        out += row("PAR-2",
                   "give --timeout SECONDS (the campaigns' time limit; their lines record none, "
                   "or several) or --penalty SECONDS");
    } else {
        const std::optional<Penalty> &wall = penalties.wall, &cpu = penalties.cpu;
        // "PAR-2" names a penalty tied to a time limit; a bare number of seconds is called
        // "penalised".
        const char *wall_label = !wall || wall->time_limit ? "PAR-2, wall" : "penalised, wall";
        const char *cpu_label = !cpu || cpu->time_limit ? "PAR-2, cpu" : "penalised, cpu";
        if (!wall)
            out += row(wall_label,
                       "none: no time limit of wall time (the lines record none: give --timeout "
                       "SECONDS)");
        else if (c.par_wall)
            out += penalised_line(wall_label, *c.par_wall, *wall, c.paired);
        // compare_pairs drops the CPU average when a solved line lacks its CPU time, and the
        // reason is given here. With no pair at all there is nothing to explain, and no row is
        // printed.
        if (cpu && c.par_cpu)
            out += penalised_line(cpu_label, *c.par_cpu, *cpu, c.paired);
        else if (cpu && c.paired != 0)
            out += row(cpu_label, "none: some lines lack cpu_seconds (lines of an older velk)");
    }
    if (c.a_wrong + c.b_wrong != 0)
        out +=
            row("wrong answers", printf_text("A %llu, B %llu", count(c.a_wrong), count(c.b_wrong)));
    // A pair both solved is in neither number, even when its two statuses differ.
    out +=
        row("status differs",
            printf_text("solved by one only %llu; both unsolved, different endings %llu",
                        count(c.solved_a_only + c.solved_b_only), count(c.unsolved_differently())));
    for (const auto &[endings, n] : c.unsolved_endings)
        out += row("", printf_text("A %s, B %s: %llu", escaped(endings.first).c_str(),
                                   escaped(endings.second).c_str(), count(n)));
    out += row("reports differ", printf_text("on %zu pairs", c.differences.size()));
    for (const ReportDifference &d : c.differences)
        out += "  " + d.instance + " seed " + d.seed + ": A " + d.a_text + "; B " + d.b_text + "\n";
    return out;
}

std::string instance_comparison_text(
    const std::vector<std::pair<std::string, Comparison>> &instances, const Penalties &penalties) {
    // 8 is the length of the heading "instance"; longer names widen the column. The width is an
    // int because `%-*s` takes one.
    int width = 8;
    // The wall time's, else the CPU time's.
    bool of_cpu = !penalties.wall && penalties.cpu;
    // CPU time is shown only when it alone has a penalty. With neither, this names an empty
    // optional, and the two columns are left out of heading and rows alike.
    const std::optional<Penalty> &penalty = of_cpu ? penalties.cpu : penalties.wall;
    for (const auto &entry : instances) width = std::max(width, int(entry.first.size()));
    auto ratio = [](const FigureComparison &f) {
        return f.ratios.count == 0 ? std::string("-") : printf_text("%.4g", f.ratios.median);
    };
    std::string par_a = penalty && penalty->time_limit ? "A PAR-2" : "A penalised",
                par_b = penalty && penalty->time_limit ? "B PAR-2" : "B penalised";
    if (of_cpu) par_a += " cpu", par_b += " cpu";
    std::string out =
        printf_text("%-*s %6s %8s %8s", width, "instance", "pairs", "A solved", "B solved");
    if (penalty) out += printf_text(" %11s %11s", par_a.c_str(), par_b.c_str());
    out += printf_text(" %9s %9s %9s\n", "wall B/A", "cpu B/A", "fuel B/A");
    for (const auto &entry : instances) {
        const std::string &instance = entry.first;
        const Comparison &c = entry.second;
        // Widths and column order repeat the heading's, so a change to one needs the same in the
        // other. Solved adds the pairs both solved to those of one side: 4 by both and 2 by A only
        // show 6 for A.
        out += printf_text("%-*s %6llu %8llu %8llu", width, instance.c_str(), count(c.paired),
                           count(c.solved_both + c.solved_a_only),
                           count(c.solved_both + c.solved_b_only));
        if (penalty) {
            const std::optional<PenalisedTimes> &times = of_cpu ? c.par_cpu : c.par_wall;
            auto seconds = [&](bool a) {
                // There is no average when no pair was counted, or for CPU time when a solved line
                // lacked it.
                if (!times) return std::string("-");
                return printf_text("%.3f s", a ? times->a : times->b);
            };
            out += printf_text(" %11s %11s", seconds(true).c_str(), seconds(false).c_str());
        }
        out += printf_text(" %9s %9s %9s\n", ratio(c.wall).c_str(), ratio(c.cpu).c_str(),
                           ratio(c.fuel).c_str());
    }
    return out;
}

}  // namespace velk::host
