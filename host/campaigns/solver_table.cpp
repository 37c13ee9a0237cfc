/*
 * Builds the table that compares solvers set by set and prints it as text, CSV, LaTeX or Markdown.
 * The limits are settled first, then the lines are grouped by set and curve, and each group is
 * reduced to a count of solved pairs, two PAR-2 scores, and medians and means over the solved
 * pairs. Printing turns the rows into text cells, marks the best of each set and lays the cells
 * out in the chosen form. The figures are addressed by column index throughout, so the headings,
 * the CSV names and figures_of have to keep one order.
 */
#include "host/campaigns/solver_table.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "host/campaigns/result_file.h"
#include "host/campaigns/result_views.h"
#include "host/campaigns/statistics.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/printf_text.h"

namespace velk::host {

namespace {

// The number of columns after set, solver and pairs. A new figure has to be added to kHeadings,
// kCsvNames and figures_of at the same place, and figure_text and best_in_set choose their rules
// by index, so they need a look too.
constexpr size_t kFigures = 7;
constexpr const char *kHeadings[] = {"solved",    "PAR-2 wall",   "PAR-2 CPU", "median wall",
                                     "mean wall", "median flips", "mean flips"};
// These names also fill the CSV's last column, where they say in which figures the row is best.
constexpr const char *kCsvNames[] = {"solved",
                                     "par2_wall_seconds",
                                     "par2_cpu_seconds",
                                     "median_wall_seconds",
                                     "mean_wall_seconds",
                                     "median_flips",
                                     "mean_flips"};

std::string text_of(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// Gathers pointers to the lines of each file, without copying them, so that one limit is looked
// for across all the files together.
std::optional<double> common_limit(const std::vector<LabelledResults> &results, const char *name) {
    std::vector<const std::vector<ResultLine> *> sides;
    for (const LabelledResults &file : results) sides.push_back(&file.lines);
    return recorded_limit(sides, name);
}

// Whether any line of `results` records the limit `name`.
bool any_records(const std::vector<LabelledResults> &results, const char *name) {
    // Tells a limit that is recorded but not shared from one that no line records, so that
    // par2_rule_text can give the right reason for a missing score.
    for (const LabelledResults &file : results)
        for (const ResultLine &line : file.lines) {
            auto field = line.value.find(name);
            if (field != line.value.end() && field->is_number()) return true;
        }
    return false;
}

// No values give no mean, later printed as "-", rather than a division by zero.
std::optional<double> mean_of(const std::vector<double> &values) {
    if (values.empty()) return std::nullopt;
    return std::accumulate(values.begin(), values.end(), 0.0) / double(values.size());
}

std::optional<double> median_or_none(const std::vector<double> &values) {
    if (values.empty()) return std::nullopt;
    return median(values);
}

SolverTableRow row_of(const std::vector<const ResultLine *> &lines, SolvedRule rule,
                      std::optional<double> wall_limit, std::optional<double> cpu_limit) {
    SolverTableRow row;
    std::vector<double> wall, flips;
    double par_wall = 0, par_cpu = 0;
    // Stays true while each solved line has a CPU time. One without it would make the sum too low,
    // so the row then gets no CPU score at all.
    bool cpu_known = true;
    for (const ResultLine *line : lines) {
        ResultFigures figures = result_figures(line->value, line->where);
        ++row.pairs;
        bool solved = figures.solved(rule);
        // Only solved pairs enter the medians and means, so a solver that solves just the easy
        // pairs can look fast there; PAR-2 also charges for the unsolved ones.
        if (solved) {
            ++row.solved;
            if (figures.wall_seconds) wall.push_back(*figures.wall_seconds);
            if (figures.flips) flips.push_back(*figures.flips);
        }
        // Adds one pair's PAR-2 cost to sum, and returns false when a solved pair has no time to
        // add. An unsolved pair, or one solved past the limit, costs twice the limit; a time
        // exactly at the limit counts as it is. With a limit of 10, solved times of 4 and 12 and
        // one unsolved pair add 4 + 20 + 20 = 44, a score of 14.667 over three pairs.
        auto charge = [&](std::optional<double> time, double limit, double &sum) {
            if (!solved) return sum += 2 * limit, true;
            if (!time) return false;
            sum += *time > limit ? 2 * limit : *time;
            return true;
        };
        if (wall_limit) charge(figures.wall_seconds, *wall_limit, par_wall);
        if (cpu_limit) cpu_known = charge(figures.cpu_seconds, *cpu_limit, par_cpu) && cpu_known;
    }
    // A row without pairs keeps its scores unset, since the divisor is the number of pairs, solved
    // or not.
    if (row.pairs != 0) {
        if (wall_limit) row.par2_wall = par_wall / double(row.pairs);
        if (cpu_limit && cpu_known) row.par2_cpu = par_cpu / double(row.pairs);
    }
    row.median_wall = median_or_none(wall);
    row.mean_wall = mean_of(wall);
    row.median_flips = median_or_none(flips);
    row.mean_flips = mean_of(flips);
    return row;
}

// The row's figures in column order, "solved" as a number.
std::vector<std::optional<double>> figures_of(const SolverTableRow &row) {
    return {double(row.solved), row.par2_wall,    row.par2_cpu,  row.median_wall,
            row.mean_wall,      row.median_flips, row.mean_flips};
}

// Solved reads as a share of the pairs, such as 3/10. Flips, columns 5 and 6, are rounded to whole
// numbers, and the times and scores between have three decimals.
std::string figure_text(size_t column, const std::optional<double> &value,
                        const SolverTableRow &row) {
    if (!value) return "-";
    if (column == 0)
        return printf_text("%llu/%llu", (unsigned long long)row.solved,
                           (unsigned long long)row.pairs);
    if (column >= 5) return printf_text("%.0f", *value);
    return printf_text("%.3f", *value);
}

// Each input character is replaced once and the output is not scanned again, so the braces of
// \textbackslash{} are not escaped in turn. a_b becomes a\_b.
std::string latex_escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\textbackslash{}";
                break;
            case '&':
            case '%':
            case '$':
            case '#':
            case '_':
            case '{':
            case '}':
                out += '\\';
                out += c;
                break;
            case '~':
                out += "\\textasciitilde{}";
                break;
            case '^':
                out += "\\textasciicircum{}";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A bare | would end the table cell early, and the other characters could start emphasis, code or
// an escape.
std::string markdown_escaped(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '|' || c == '*' || c == '_' || c == '\\' || c == '`') out += '\\';
        out += c;
    }
    return out;
}

std::string csv_cell(const std::string &text) {
    // A cell a spreadsheet would take for a formula is kept as text.
    std::string cell = text;
    // The apostrophe goes in before the test for quoting, so both can apply: =A1,B1 becomes
    // "'=A1,B1" with the double quotes around it.
    if (!cell.empty() && std::string("=+-@\t\r").find(cell[0]) != std::string::npos)
        cell = "'" + cell;
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        // A quote within a quoted cell is doubled: a"b is written "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string footnote(const SolverTable &table) {
    std::string text = "solved: " + solved_rule_text(table.rule) + "; ";
    text += par2_rule_text(table);
    if (table.time_limit || table.cpu_time_limit) text += "; times in seconds";
    return text;
}

}  // namespace

SolverTable build_solver_table(const std::vector<LabelledResults> &results, SolvedRule rule,
                               std::optional<double> time_limit) {
    SolverTable table;
    table.rule = rule;
    // A limit given by the caller wins over what the lines record.
    table.time_limit = time_limit ? time_limit : common_limit(results, "timeout");
    table.cpu_time_limit = common_limit(results, "cpu_limit");
    // Worked out before the CPU limit falls back to the wall limit below; after that, a missing
    // common CPU limit could no longer be seen.
    table.limits_differ = (!table.time_limit && any_records(results, "timeout")) ||
                          (!table.cpu_time_limit && any_records(results, "cpu_limit"));
    // With no common CPU limit, CPU time is charged against the wall limit, if there is one.
    if (!table.cpu_time_limit) table.cpu_time_limit = table.time_limit;
    std::vector<ResultCurve> curves = result_curves(results);
    std::vector<ResultLine> every;
    std::vector<std::string> sets;
    // Sets keep the order of their first appearance across the files, and a set found in several
    // files is listed once.
    for (const LabelledResults &file : results)
        for (const std::string &set : sets_of(file.lines))
            if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
    std::map<std::string, std::string> shown = short_set_names(sets);
    // Sets are the outer loop, so the rows of one set are adjacent. The LaTeX form depends on
    // this: it draws a rule and prints the set's name only where the set changes.
    for (const std::string &set : sets)
        for (const ResultCurve &curve : curves) {
            std::vector<const ResultLine *> lines;
            for (const ResultLine *line : curve.lines)
                if (text_of(line->value, "set") == set) lines.push_back(line);
            // A solver with no lines in this set gets no row there, rather than a row of zeros.
            if (lines.empty()) continue;
            SolverTableRow row = row_of(lines, rule, table.time_limit, table.cpu_time_limit);
            row.set = shown[set].empty() ? "(unnamed)" : shown[set];
            row.solver = curve.label;
            table.rows.push_back(std::move(row));
        }
    return table;
}

std::string par2_rule_text(const SolverTable &table) {
    const std::optional<double> &wall = table.time_limit, &cpu = table.cpu_time_limit;
    const char *why = table.limits_differ
                          ? "the lines record different time limits: give --timeout SECONDS"
                          : "no time limit: give --timeout SECONDS";
    if (!wall && !cpu) return printf_text("PAR-2: none (%s)", why);
    // Two missing limits have returned above, so equal limits are both set here and can share one
    // sentence.
    if (wall == cpu) return printf_text("PAR-2: an unsolved pair counts 2 x %g s", *wall);
    std::string text = "PAR-2: an unsolved pair counts ";
    // The text ends in a comma because build_solver_table leaves no wall limit without a CPU
    // limit. Limits of 100 and 50 read "2 x 100 s of wall time, 2 x 50 s of CPU time (the CPU
    // limit)".
    if (wall) text += printf_text("2 x %g s of wall time, ", *wall);
    if (cpu) text += printf_text("2 x %g s of CPU time (the CPU limit)", *cpu);
    if (!wall) text += printf_text("; none of wall time (%s)", why);
    return text;
}

// Names match exactly, case included.
TableForm parse_table_form(const std::string &name) {
    if (name == "text") return TableForm::Text;
    if (name == "csv") return TableForm::Csv;
    if (name == "latex") return TableForm::Latex;
    if (name == "markdown") return TableForm::Markdown;
    throw InputError("--table must be text, csv, latex or markdown, not '" + escaped(name) + "'.");
}

std::vector<bool> best_in_set(const SolverTable &table, size_t index) {
    const SolverTableRow &row = table.rows[index];
    std::vector<std::optional<double>> mine = figures_of(row);
    std::vector<bool> best(kFigures, false);
    for (size_t column = 0; column < kFigures; ++column) {
        // A figure this row lacks cannot be best; a figure another row lacks is passed over in the
        // loop below.
        if (!mine[column]) continue;
        // Falls only to a strictly better figure, so ties are all marked: with 5, 5 and 3 pairs
        // solved, both rows of 5 are best.
        bool is_best = true;
        for (const SolverTableRow &other : table.rows) {
            if (other.set != row.set) continue;
            std::optional<double> theirs = figures_of(other)[column];
            if (!theirs) continue;
            // Most solved; the least of every other figure.
            if (column == 0 ? *theirs > *mine[column] : *theirs < *mine[column]) is_best = false;
        }
        // A mark means something only where there was a choice.
        size_t rivals = 0;
        // Counts the row itself too, so more than 1 means the set has another row, even one that
        // lacks this figure.
        for (const SolverTableRow &other : table.rows) rivals += other.set == row.set;
        best[column] = is_best && rivals > 1;
    }
    return best;
}

std::string solver_table_text(const SolverTable &table, TableForm form) {
    std::vector<std::string> headings = {"set", "solver", "pairs"};
    headings.insert(headings.end(), std::begin(kHeadings), std::end(kHeadings));
    // Every row's cells as text, the best marked in the form's way.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::string> best_columns;
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const SolverTableRow &row = table.rows[r];
        std::vector<bool> best = best_in_set(table, r);
        std::vector<std::optional<double>> figures = figures_of(row);
        std::vector<std::string> line = {row.set, row.solver, std::to_string(row.pairs)};
        std::string bests;
        for (size_t column = 0; column < kFigures; ++column) {
            std::string text = figure_text(column, figures[column], row);
            // CSV cells are plain numbers for programs to read: the solved count without its share
            // of the pairs, the other figures to six significant digits. A missing figure stays
            // "-" until it is written as an empty cell below.
            if (form == TableForm::Csv && figures[column])
                text = column == 0 ? std::to_string(row.solved)
                                   : printf_text("%.6g", *figures[column]);
            // The mark goes on after the number is formatted. CSV cells stay bare; their best
            // columns are listed by name instead, joined by semicolons so that the list needs no
            // quoting.
            if (best[column]) {
                bests += (bests.empty() ? "" : ";") + std::string(kCsvNames[column]);
                if (form == TableForm::Text) text += "*";
                if (form == TableForm::Markdown) text = "**" + text + "**";
                if (form == TableForm::Latex) text = "\\textbf{" + text + "}";
            }
            line.push_back(text);
        }
        // Only the set and solver names are escaped. Escaping the figures as well would break the
        // \textbf put round them above.
        if (form == TableForm::Latex)
            for (size_t i = 0; i < 2; ++i) line[i] = latex_escaped(line[i]);
        if (form == TableForm::Markdown)
            for (size_t i = 0; i < 2; ++i) line[i] = markdown_escaped(line[i]);
        cells.push_back(std::move(line));
        best_columns.push_back(bests);
    }

    std::string out;
    switch (form) {
        case TableForm::Csv: {
            out = "set,solver,pairs";
            for (const char *name : kCsvNames) out += std::string(",") + name;
            out += ",best\n";
            for (size_t r = 0; r < cells.size(); ++r) {
                for (size_t i = 0; i < cells[r].size(); ++i)
                    out += (i == 0 ? "" : ",") + csv_cell(cells[r][i] == "-" ? "" : cells[r][i]);
                out += "," + best_columns[r] + "\n";
            }
            // The scoring rule follows as a last line starting with #, which a program reading the
            // CSV has to skip.
            return out + "# " + footnote(table) + "\n";
        }
        case TableForm::Latex: {
            // Two left-aligned columns, a right-aligned one for pairs and one for each figure make
            // ten, as many as the headings. \toprule, \midrule and \bottomrule come from the
            // booktabs package, which the document has to load.
            out = "% " + footnote(table) + "\n\\begin{tabular}{llr" + std::string(kFigures, 'r') +
                  "}\n\\toprule\n";
            for (size_t i = 0; i < headings.size(); ++i)
                out += (i == 0 ? "" : " & ") + latex_escaped(headings[i]);
            out += " \\\\\n\\midrule\n";
            for (size_t r = 0; r < cells.size(); ++r) {
                // The first row is no change of set, since a \midrule already follows the
                // headings.
                bool new_set = r > 0 && table.rows[r].set != table.rows[r - 1].set;
                if (new_set) out += "\\midrule\n";
                for (size_t i = 0; i < cells[r].size(); ++i) {
                    // The set's name once, on its first row.
                    std::string cell = i == 0 && r > 0 && !new_set ? "" : cells[r][i];
                    out += (i == 0 ? "" : " & ") + cell;
                }
                out += " \\\\\n";
            }
            return out + "\\bottomrule\n\\end{tabular}\n";
        }
        case TableForm::Markdown: {
            out = "|";
            for (const std::string &heading : headings) out += " " + heading + " |";
            out += "\n|";
            // The colon right-aligns the pairs and the figures, while the two names stay on the
            // left.
            for (size_t i = 0; i < headings.size(); ++i) out += i < 2 ? " --- |" : " ---: |";
            out += "\n";
            for (const std::vector<std::string> &line : cells) {
                out += "|";
                for (const std::string &cell : line) out += " " + cell + " |";
                out += "\n";
            }
            // The empty line ends the table; without it the note would be taken for another row.
            return out + "\n" + footnote(table) + "; bold: the best of its set.\n";
        }
        case TableForm::Text:
            break;
    }
    // Widths are measured once the marks are on, so the "*" of a best figure has its room in the
    // column.
    std::vector<size_t> width(headings.size());
    for (size_t i = 0; i < headings.size(); ++i) width[i] = headings[i].size();
    for (const std::vector<std::string> &line : cells)
        for (size_t i = 0; i < line.size(); ++i) width[i] = std::max(width[i], line[i].size());
    auto print_line = [&](const std::vector<std::string> &line) {
        std::string text;
        for (size_t i = 0; i < line.size(); ++i) {
            // No cell is longer than its column's width, so the subtraction cannot wrap. Names are
            // padded on the right and numbers on the left, which lines up their last digits or
            // marks.
            std::string pad(width[i] - line[i].size(), ' ');
            text += (i == 0 ? "" : "  ") + (i < 2 ? line[i] + pad : pad + line[i]);
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text + "\n";
    };
    out = print_line(headings);
    for (const std::vector<std::string> &line : cells) out += print_line(line);
    return out + footnote(table) + "; *: the best of its set.\n";
}

}  // namespace velk::host
