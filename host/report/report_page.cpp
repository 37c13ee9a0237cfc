/*
 * Builds the report as one string of HTML. report_page writes the head, the header and the solver
 * table, asks figures_shown once which columns each configuration gets, and hands that choice to
 * set_table for every set. Markup, style rules and script are tied together by class names and
 * data- attributes: data-v carries a cell's sort key, data-col a heading's column index,
 * data-group a configuration's index. Renaming one of them means changing it wherever the three
 * use it. Names and other text from the report go through html_escaped, while literals such as
 * headings and units go in as they are.
 */
#include "host/report/report_page.h"

#include <cstdio>

#include "host/formats/base64.h"
#include "host/report/html_text.h"

namespace velk::host {

namespace {

// Nothing may be fetched: scripts and styles only inline, pictures only
// from data: addresses inside the page.
constexpr char kPolicy[] =
    "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:";

// Folded is the default state: a cell of class x is not displayed until a rule from folding_style
// overrides that. Status colours hang on classes spelled status- plus the status, so a status
// without a rule here simply keeps the ordinary text colour. The table head sticks to the top of
// the .scroll box, whose limited height makes it the area that scrolls.
constexpr char kStyle[] = R"(
body { font: 14px/1.45 "DejaVu Sans", Verdana, sans-serif; color: #222; margin: 1.5em; }
h1 { font-size: 1.5em; margin: 0 0 .3em; }
h2 { font-size: 1.2em; margin: 1.6em 0 .4em; }
.sources { margin: 0; padding-left: 1.2em; color: #444; }
.runs { margin: .5em 0 0; font-size: .88em; color: #555; }
.runs dt { font-weight: bold; }
.runs dd { margin-left: 1.2em; word-break: break-all; }
.built { color: #666; font-size: .9em; }
.controls { margin: .4em 0; display: flex; gap: .8em; align-items: center; }
.controls input { width: 22em; padding: .2em .4em; }
.count { color: #555; }
.scroll { overflow-x: auto; max-height: 75vh; border: 1px solid #ccc; }
table.results { border-collapse: collapse; font-size: .92em; white-space: nowrap; }
table.results th, table.results td { padding: .2em .55em; border-bottom: 1px solid #e4e4e4; }
table.results thead { position: sticky; top: 0; z-index: 1; }
table.results thead th { background: #f4f4f4; border-bottom: 1px solid #bbb; }
th.configuration { text-align: center; border-left: 2px solid #bbb; white-space: normal; }
th.summary { font-weight: normal; text-align: left; color: #333; border-left: 2px solid #bbb;
             white-space: normal; min-width: 9em; vertical-align: top; }
.medians { font-size: .85em; color: #555; }
table.results .x { display: none; }
button.toggle { font: inherit; font-size: .85em; padding: 0 .4em; margin-left: .3em;
                cursor: pointer; border: 1px solid #bbb; background: #fff; border-radius: 3px; }
table.solvers { border-collapse: collapse; font-size: .92em; white-space: nowrap; }
table.solvers th, table.solvers td { padding: .2em .6em; border-bottom: 1px solid #e4e4e4; }
table.solvers thead th { background: #f4f4f4; border-bottom: 1px solid #bbb; text-align: left; }
table.solvers tr.set-start td { border-top: 1px solid #999; }
table.solvers td.number { text-align: right; font-variant-numeric: tabular-nums; }
table.solvers td.best { font-weight: bold; }
th[data-col] { cursor: pointer; user-select: none; }
th[data-col]:hover { background: #e6eef7; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.first, th.first { border-left: 2px solid #bbb; }
td.number { text-align: right; font-variant-numeric: tabular-nums; }
td.absent { color: #aaa; }
.status-satisfied, .status-solved { color: #11752e; }
.status-some { color: #7a5c00; }
.status-unsolved { color: #666; }
.status-wrong { color: #fff; background: #c0262d; font-weight: bold; }
.status-error, .status-signal, .status-memory_limit { color: #a64b00; }
.status-unknown, .status-fuel_exhausted, .status-timeout, .status-interrupted,
.status-unsatisfiable { color: #666; }
tbody tr:hover { background: #f7f7e8; }
figure { display: inline-block; margin: 1em 1.5em 1em 0; vertical-align: top; }
figure img { width: 640px; max-width: 100%; border: 1px solid #ddd; }
figcaption { font-size: .9em; color: #444; max-width: 640px; }
.note { color: #8a5a00; }
)";

// Each section keeps its own rows array, which sort reorders and apply filters, so the two can be
// used in either order. A first click on a heading sorts ascending, the next one descending. Ties
// keep the order the rows had before, so sorting by wall and then by status leaves each status
// ordered by wall. The select reads data-solved: "10" counts as differing and as unsolved, "00"
// only as unsolved, "1-" as neither. An empty filter matches each name, and the closing apply()
// fills in the count before the first input.
constexpr char kScript[] = R"(
"use strict";
document.querySelectorAll("section.set").forEach(function (section) {
  var body = section.querySelector("table.results").tBodies[0];
  var filter = section.querySelector("input.filter");
  var show = section.querySelector("select.show");
  var count = section.querySelector(".count");
  var rows = Array.prototype.slice.call(body.rows);
  function key(row, column, type) {
    var value = row.cells[column].getAttribute("data-v");
    if (value === null || value === "") return null;
    return type === "number" ? Number(value) : value;
  }
  section.querySelectorAll("th[data-col]").forEach(function (heading) {
    heading.tabIndex = 0;
    function sort() {
      var column = Number(heading.getAttribute("data-col"));
      var type = heading.getAttribute("data-type");
      var ascending = heading.getAttribute("aria-sort") !== "ascending";
      section.querySelectorAll("th[aria-sort]").forEach(function (other) {
        other.removeAttribute("aria-sort");
      });
      heading.setAttribute("aria-sort", ascending ? "ascending" : "descending");
      var order = rows.map(function (row, index) {
        return { row: row, index: index, key: key(row, column, type) };
      });
      order.sort(function (a, b) {
        // Empty cells last in either direction; ties keep their order.
        if (a.key === null || b.key === null)
          return a.key === b.key ? a.index - b.index : a.key === null ? 1 : -1;
        var c = a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
        return c !== 0 ? (ascending ? c : -c) : a.index - b.index;
      });
      rows = order.map(function (entry) { return entry.row; });
      rows.forEach(function (row) { body.appendChild(row); });
    }
    heading.addEventListener("click", sort);
    heading.addEventListener("keydown", function (event) {
      if (event.key === "Enter" || event.key === " ") { event.preventDefault(); sort(); }
    });
  });
  function apply() {
    var words = filter.value.toLowerCase();
    var mode = show.value;
    var shown = 0;
    rows.forEach(function (row) {
      var solved = row.getAttribute("data-solved");
      var some = solved.indexOf("1") >= 0, unsolved = solved.indexOf("0") >= 0;
      var visible = row.cells[0].textContent.toLowerCase().indexOf(words) >= 0 &&
          (mode === "all" || (mode === "differ" && some && unsolved) ||
           (mode === "unsolved" && unsolved));
      row.hidden = !visible;
      if (visible) shown++;
    });
    count.textContent = shown + " of " + rows.length + " " + count.getAttribute("data-unit");
  }
  section.querySelectorAll("button.toggle").forEach(function (button) {
    button.addEventListener("click", function () {
      var group = button.getAttribute("data-group");
      var table = section.querySelector("table.results");
      var open = table.classList.toggle("open-g" + group);
      button.setAttribute("aria-expanded", open ? "true" : "false");
      button.textContent = open ? "−" : "+";
      table.querySelectorAll('th[data-full][data-group="' + group + '"]').forEach(function (th) {
        th.colSpan = Number(th.getAttribute(open ? "data-full" : "data-compact"));
      });
    });
  });
  filter.addEventListener("input", apply);
  show.addEventListener("change", apply);
  apply();
});
)";

// The format must take exactly one double. snprintf stays within the 64 bytes: a longer text is
// cut to 63 characters and the terminator.
std::string printed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string seconds_text(double seconds) { return printed("%.3f", seconds); }
std::string mebibytes_text(double bytes) { return printed("%.1f", bytes / (1024.0 * 1024.0)); }
// Fifteen significant digits keep a count such as 12345678 whole, where a plain %g would give
// 1.23457e+07. The sort keys in data-v rely on this.
std::string figure_text(double value) { return printed("%.15g", value); }

// A number cell: its text, and the value it sorts by.
std::string number_cell(const std::optional<double> &value, const std::string &text,
                        const std::string &classes) {
    std::string all = "number" + (classes.empty() ? "" : " " + classes);
    // Without data-v the script's key for this cell is null, which puts its row last in both sort
    // directions.
    if (!value) return "<td class=\"" + all + " absent\"></td>";
    // The sort key is the stored value and not the text shown: a peak of 1572864 bytes reads 1.5
    // in the memory column but sorts as 1572864.
    return "<td class=\"" + all + "\" data-v=\"" + figure_text(*value) + "\">" +
           html_escaped(text) + "</td>";
}

// The figure columns of a configuration's group, after its status. The
// compact ones show while the group is folded; the others on a click.
struct Figure {
    const char *heading;
    // Pointers to members, so that one entry can read its figure from whichever cell, and its
    // median from whichever summary, it is applied to.
    std::optional<double> ReportCell::*value;
    ReportSummary::Median ReportSummary::*median;
    // Name and unit serve the summary line, as in "wall 1.250 s". The cells show bare numbers, so
    // the heading states the unit for them.
    const char *median_name;
    const char *unit;
    // Turns the stored value into the text shown, converting it where the heading names another
    // unit, as for bytes to MiB.
    std::string (*text)(double);
    bool compact;
};
// The order here is the order of the columns and of the medians. figures_shown hands out pointers
// into this array, which stay valid because it lives as long as the program.
const Figure kFigures[] = {
    {"fuel", &ReportCell::fuel, &ReportSummary::fuel, "fuel", "", figure_text, false},
    {"wall (s)", &ReportCell::wall_seconds, &ReportSummary::wall_seconds, "wall", " s",
     seconds_text, true},
    {"CPU (s)", &ReportCell::cpu_seconds, &ReportSummary::cpu_seconds, "CPU", " s", seconds_text,
     false},
    {"memory (MiB)", &ReportCell::peak_memory_bytes, &ReportSummary::peak_memory_bytes, "memory",
     " MiB", mebibytes_text, false},
    {"flips", &ReportCell::flips, &ReportSummary::flips, "flips", "", figure_text, false},
};

// For each configuration, the figures any of its cells has: a column no
// line of it fills (fuel of an external solver, flips of a solver that
// reports none) is left out.
std::vector<std::vector<const Figure *>> figures_shown(const Report &report) {
    // Indexed by configuration and decided over all sets together, so a configuration has the same
    // columns in every set's table, even in a set where one of them stays empty. Each row must
    // have an entry in cells for every configuration, though that entry may be empty.
    std::vector<std::vector<const Figure *>> shown(report.configurations.size());
    for (size_t c = 0; c < report.configurations.size(); ++c)
        for (const Figure &figure : kFigures) {
            bool any = false;
            for (const ReportSet &set : report.sets)
                for (const ReportRow &row : set.rows)
                    any = any || (row.cells[c] && (*row.cells[c]).*figure.value);
            if (any) shown[c].push_back(&figure);
        }
    return shown;
}

// Counts the columns visible while a group is folded. A group with fuel, wall and CPU gives 2: the
// status and wall, the one figure marked compact.
size_t compact_count(const std::vector<const Figure *> &figures) {
    size_t count = 1;  // the status
    for (const Figure *figure : figures) count += figure->compact;
    return count;
}

// The attributes of a cell that spans a configuration's group: folded to
// its compact columns at first, the script widens it on a click.
std::string group_span(size_t c, const std::vector<const Figure *> &figures) {
    // Cells that are not displayed take no place in the table's grid, so the span has to equal the
    // number of visible columns, or the heads would drift away from the cells below. For fuel,
    // wall and CPU it starts at 2, and data-full holds 4: the status and three figures.
    return " colspan=\"" + std::to_string(compact_count(figures)) + "\" data-group=\"" +
           std::to_string(c) + "\" data-full=\"" + std::to_string(1 + figures.size()) +
           "\" data-compact=\"" + std::to_string(compact_count(figures)) + "\"";
}

std::string median_text(const ReportSummary::Median &median, const char *name,
                        std::string (*format)(double), const char *unit) {
    // The dash is already a character reference and must stay outside html_escaped, which would
    // escape its & and show the reference as text.
    if (!median.value) return std::string(name) + " &#8212;";
    return std::string(name) + " " + html_escaped(format(*median.value)) + unit;
}

std::string summary_cell(const ReportSummary &summary, size_t c,
                         const std::vector<const Figure *> &figures) {
    std::string text =
        "solved <b>" + std::to_string(summary.solved) + "</b> of " + std::to_string(summary.pairs);
    // With no pairs the share would be 0 divided by 0, so it is left out. 3 solved of 8 gives
    // "(37.5%)".
    if (summary.pairs > 0)
        text +=
            " (" + printed("%.1f", 100.0 * double(summary.solved) / double(summary.pairs)) + "%)";
    if (summary.wrong > 0)
        text += ", <span class=\"status-wrong\">wrong " + std::to_string(summary.wrong) + "</span>";
    text += "<br><span class=\"medians\">medians of the solved:";
    // The medians follow the same list as the columns, folded ones included, so a closed group
    // still tells its fuel or memory median.
    for (size_t i = 0; i < figures.size(); ++i)
        text += std::string(i == 0 ? " " : " &#183; ") +
                median_text(summary.*(figures[i]->median), figures[i]->median_name,
                            figures[i]->text, figures[i]->unit);
    return "<th class=\"summary\"" + group_span(c, figures) + ">" + text + "</span></th>";
}

// The column number must be the position of the cell in a body row, since the script looks it up
// as row.cells[column], where undisplayed cells count too. The words go in unescaped, so they have
// to be literals, as they are in all calls.
std::string heading(int column, const char *type, const std::string &words,
                    const std::string &classes = "") {
    return std::string("<th") + (classes.empty() ? "" : " class=\"" + classes + "\"") +
           " data-col=\"" + std::to_string(column) + "\" data-type=\"" + type +
           "\" title=\"sort by this column\">" + words + "</th>";
}

// The classes of a figure's cells: its group's, and "x" when folded away.
std::string figure_classes(size_t c, const Figure &figure) {
    // For configuration 2 the fuel cells get "g2 x" and the wall cells "g2". The script's open-g2
    // class on the table then reveals the first kind.
    return "g" + std::to_string(c) + (figure.compact ? "" : " x");
}

std::string set_table(const ReportSet &set, size_t index, const Report &report,
                      const std::vector<std::vector<const Figure *>> &figures) {
    std::string id = "set-" + std::to_string(index + 1);
    std::string html = "<section class=\"set\" id=\"" + id + "\">\n<h2>Instance set " +
                       html_escaped(set.name.empty() ? "(unnamed)" : set.name) + "</h2>\n";
    html +=
        "<div class=\"controls\"><input class=\"filter\" type=\"search\" "
        "placeholder=\"filter by instance\" aria-label=\"filter by instance\">"
        "<select class=\"show\" aria-label=\"which pairs\">"
        "<option value=\"all\">all rows</option>"
        "<option value=\"differ\">solved by some configurations only</option>"
        "<option value=\"unsolved\">unsolved by some configuration</option>"
        "</select><span class=\"count\" data-unit=\"" +
        std::string(report.by_instance ? "instances" : "pairs") + "\"></span></div>\n";
    // The head has three rows: configuration names with their buttons, summaries, and the sortable
    // headings. The first two cells of each stand over the instance and the seed, and the rest
    // must add up to the same visible columns. A configuration's name has no data-col, so a click
    // on its button folds or opens the group without sorting.
    html += "<div class=\"scroll\"><table class=\"results\">\n<thead>\n<tr>" +
            heading(0, "text", "instance") +
            heading(1, "number", report.by_instance ? "seeds" : "seed");
    for (size_t c = 0; c < report.configurations.size(); ++c)
        html += "<th class=\"configuration\"" + group_span(c, figures[c]) + ">" +
                html_escaped(report.configurations[c].name) +
                " <button class=\"toggle\" type=\"button\" data-group=\"" + std::to_string(c) +
                "\" aria-expanded=\"false\" title=\"show or fold all of its columns\">+</button>"
                "</th>";
    html += "</tr>\n<tr><th></th><th></th>";
    for (size_t c = 0; c < set.summaries.size(); ++c)
        html += summary_cell(set.summaries[c], c, figures[c]);
    html += "</tr>\n<tr><th></th><th></th>";
    // Columns 0 and 1 are the instance and the seed. If configuration 0 shows wall and
    // configuration 1 shows fuel and wall, the numbers run 2 status, 3 wall, 4 status, 5 fuel, 6
    // wall. The body rows below must write their cells in this same order.
    int column = 2;
    for (size_t c = 0; c < report.configurations.size(); ++c) {
        std::string group = "first g" + std::to_string(c);
        html += report.by_instance ? heading(column++, "number", "solved", group)
                                   : heading(column++, "text", "status", group);
        for (const Figure *figure : figures[c])
            html += heading(column++, "number", figure->heading, figure_classes(c, *figure));
    }
    html += "</tr>\n</thead>\n<tbody>\n";
    for (const ReportRow &row : set.rows) {
        std::string solved;
        // One character per configuration, for the script's row filter: a dash for no cell, 1 when
        // the solved count equals the runs, 0 otherwise. A cell with 2 of 3 runs solved therefore
        // counts as unsolved.
        for (const std::optional<ReportCell> &cell : row.cells)
            solved += !cell ? '-' : cell->solved == cell->runs ? '1' : '0';
        // The instance name appears twice because the sort reads data-v while the filter searches
        // the cell's text.
        html +=
            "<tr data-solved=\"" + solved + "\"><td data-v=\"" + html_escaped(row.instance) +
            "\">" + html_escaped(row.instance) + "</td>" +
            number_cell(row.seed_number, row.seed_number ? figure_text(*row.seed_number) : "", "");
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const std::optional<ReportCell> &cell = row.cells[c];
            std::string group = "g" + std::to_string(c);
            if (!cell) {
                // A missing cell still fills its whole group. With fewer cells, those of later
                // configurations would slide under the wrong headings and the sort would read the
                // wrong column.
                html += "<td class=\"first absent " + group + "\"></td>";
                for (const Figure *figure : figures[c])
                    html += "<td class=\"absent " + figure_classes(c, *figure) + "\"></td>";
                continue;
            }
            std::string status = html_escaped(cell->status);
            // By instance, this column sorts by the share solved, so 2 of 3, with the key
            // 0.666666666666667, comes before 4 of 4 whatever the number of runs. By pair, the
            // status text is its own key, which matches the type given to the heading above.
            if (report.by_instance)
                html += "<td class=\"first number " + group + " status-" + status + "\" data-v=\"" +
                        figure_text(double(cell->solved) / double(cell->runs)) + "\">" +
                        std::to_string(cell->solved) + " of " + std::to_string(cell->runs) +
                        "</td>";
            else
                html += "<td class=\"first " + group + " status-" + status + "\" data-v=\"" +
                        status + "\">" + status + "</td>";
            for (const Figure *figure : figures[c]) {
                const std::optional<double> &value = (*cell).*(figure->value);
                // Fuel shows the text the cell carries for it, while its data-v still comes from
                // the number. The other figures are formatted from the value, and an empty one
                // becomes an absent cell in number_cell.
                std::string text = !value                               ? ""
                                   : figure->value == &ReportCell::fuel ? cell->fuel_text
                                                                        : figure->text(*value);
                html += number_cell(value, text, figure_classes(c, *figure));
            }
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table></div>\n</section>\n";
    return html;
}

// The table of all solvers, the best of each column in a set in bold.
std::string solver_table_html(const SolverTable &table) {
    if (table.rows.empty()) return "";
    // The first three headings belong to the cells written one by one below. The other seven match
    // the figures vector entry for entry, and best is read with the same index, so a new column
    // has to be placed alike in all of them.
    const char *headings[] = {
        "set",           "solver",          "pairs",         "solved",       "PAR-2 wall (s)",
        "PAR-2 CPU (s)", "median wall (s)", "mean wall (s)", "median flips", "mean flips"};
    std::string html =
        "<section class=\"solvers\">\n<h2>All solvers</h2>\n<table "
        "class=\"solvers\">\n<thead><tr>";
    for (const char *words : headings) html += std::string("<th>") + words + "</th>";
    html += "</tr></thead>\n<tbody>\n";
    for (size_t r = 0; r < table.rows.size(); ++r) {
        const SolverTableRow &row = table.rows[r];
        std::vector<bool> best = best_in_set(table, r);
        std::vector<std::optional<double>> figures = {
            double(row.solved), row.par2_wall,    row.par2_cpu,  row.median_wall,
            row.mean_wall,      row.median_flips, row.mean_flips};
        // A set starts wherever the name differs from the row before, so the rows of one set have
        // to be adjacent. Its name and the line above it appear on that first row only.
        bool first_of_set = r == 0 || table.rows[r - 1].set != row.set;
        html += std::string("<tr") + (first_of_set ? " class=\"set-start\"" : "") + "><td>" +
                (first_of_set ? html_escaped(row.set) : "") + "</td><td>" +
                html_escaped(row.solver) + "</td><td class=\"number\">" +
                std::to_string(row.pairs) + "</td>";
        for (size_t i = 0; i < figures.size(); ++i) {
            // Index 0 is the solved count, printed as an integer. 5 and 6 are the flips, shown
            // without decimals, and those between are seconds with three. A missing figure becomes
            // a dash, which is markup and goes in unescaped.
            std::string text = !figures[i] ? "&#8212;"
                               : i == 0    ? std::to_string(row.solved)
                               : i >= 5    ? printed("%.0f", *figures[i])
                                           : printed("%.3f", *figures[i]);
            html += std::string("<td class=\"number") + (best[i] ? " best" : "") + "\">" + text +
                    "</td>";
        }
        html += "</tr>\n";
    }
    std::string note = "Solved means " + html_escaped(solved_rule_text(table.rule)) + "; ";
    note += html_escaped(par2_rule_text(table));
    return html + "</tbody>\n</table>\n<p class=\"built\">" + note +
           "; in bold, the best of its set.</p>\n</section>\n";
}

// The rules that fold each configuration's group to its compact columns
// until its button opens it.
std::string folding_style(size_t configurations) {
    std::string style;
    for (size_t c = 0; c < configurations; ++c) {
        std::string g = std::to_string(c);
        // The four classes in this selector outweigh the two of "table.results .x", so an opened
        // group shows whichever rule comes first. Class names match as a whole, so opening g1
        // leaves g10 folded.
        style += "table.results.open-g" + g + " .x.g" + g + " { display: table-cell; }\n";
    }
    return style;
}

std::string picture_html(const ReportPicture &picture) {
    std::string html = "<figure>";
    // The drawing goes in as a data: address, the one source the policy allows for pictures.
    // Base64 has no quote or & in its alphabet, so it needs no escaping inside the attribute. With
    // an empty svg only the caption and the notes remain.
    if (!picture.svg.empty())
        html += "<img alt=\"" + html_escaped(picture.title) +
                "\" src=\"data:image/svg+xml;base64," + base64_encode(picture.svg) + "\">";
    html += "<figcaption>" + html_escaped(picture.title);
    for (const std::string &note : picture.notes)
        html += "<br><span class=\"note\">" + html_escaped(note) + "</span>";
    return html + "</figcaption></figure>\n";
}

}  // namespace

std::string report_page(const Report &report, const std::vector<ReportPicture> &pictures,
                        const ReportPageText &text) {
    // The policy stands ahead of the style and the script because a policy in a meta element
    // governs only what follows it in the document.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        std::string(kPolicy) +
        "\">\n<meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\">\n<title>" +
        html_escaped(text.title) + "</title>\n<style>" + kStyle +
        folding_style(report.configurations.size()) + "</style>\n</head>\n<body>\n<header>\n<h1>" +
        html_escaped(text.title) + "</h1>\n<ul class=\"sources\">\n";
    // Labels that are not the file's name say which file they name.
    for (const ReportSource &source : text.sources)
        if (source.label != source.file)
            html +=
                "<li>" + html_escaped(source.label) + ": " + html_escaped(source.file) + "</li>\n";
    html += "</ul>\n<dl class=\"runs\">\n";
    for (const ReportConfiguration &configuration : report.configurations) {
        html += "<dt>" + html_escaped(configuration.name) + "</dt>";
        for (const std::string &run : configuration.runs)
            html += "<dd>" + html_escaped(run) + "</dd>";
        html += "\n";
    }
    html +=
        "</dl>\n<p class=\"built\">" +
        std::string(report.by_instance
                        ? "A row per instance: its seeds solved, and the medians over the solved; "
                        : "A row per (instance, seed) pair; ") +
        "a click on a column's heading sorts by it; solved means " +
        html_escaped(solved_rule_text(report.rule)) + ". Written by " +
        html_escaped(text.velk_build) + ".</p>\n</header>\n";
    html += solver_table_html(report.solvers);
    std::vector<std::vector<const Figure *>> figures = figures_shown(report);
    for (size_t i = 0; i < report.sets.size(); ++i)
        html += set_table(report.sets[i], i, report, figures);
    if (!pictures.empty()) {
        html += "<section class=\"pictures\">\n<h2>Plots</h2>\n";
        for (const ReportPicture &picture : pictures) html += picture_html(picture);
        html += "</section>\n";
    }
    // The script comes after the tables so that its first query finds the sections already parsed.
    // It is copied in unescaped, so kScript must not contain a closing script tag, not even inside
    // a string or a comment.
    html += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace velk::host
