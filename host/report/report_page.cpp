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
th.configuration { text-align: center; border-left: 2px solid #bbb; }
th.summary { font-weight: normal; text-align: left; color: #333; border-left: 2px solid #bbb; }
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
  filter.addEventListener("input", apply);
  show.addEventListener("change", apply);
  apply();
});
)";

// The figures of a cell group: the columns after status.
constexpr int kColumnsPerConfiguration = 5;

std::string printed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string seconds_text(double seconds) { return printed("%.3f", seconds); }
std::string mebibytes_text(double bytes) { return printed("%.1f", bytes / (1024.0 * 1024.0)); }
std::string figure_text(double value) { return printed("%.15g", value); }

// A number cell: its text, and the value it sorts by.
std::string number_cell(const std::optional<double> &value, const std::string &text,
                        bool first = false) {
    std::string classes = first ? "number first" : "number";
    if (!value) return "<td class=\"" + classes + " absent\"></td>";
    return "<td class=\"" + classes + "\" data-v=\"" + figure_text(*value) + "\">" +
           html_escaped(text) + "</td>";
}

std::string median_text(const ReportSummary::Median &median, const char *name,
                        std::string (*format)(double), const char *unit) {
    if (!median.value) return std::string(name) + " &#8212;";
    return std::string(name) + " " + html_escaped(format(*median.value)) + unit;
}

std::string summary_cell(const ReportSummary &summary) {
    std::string text =
        "solved <b>" + std::to_string(summary.solved) + "</b> of " + std::to_string(summary.pairs);
    if (summary.pairs > 0)
        text +=
            " (" + printed("%.1f", 100.0 * double(summary.solved) / double(summary.pairs)) + "%)";
    if (summary.wrong > 0)
        text += ", <span class=\"status-wrong\">wrong " + std::to_string(summary.wrong) + "</span>";
    text += "<br>medians of the solved: " + median_text(summary.fuel, "fuel", figure_text, "") +
            " &#183; " + median_text(summary.wall_seconds, "wall", seconds_text, " s") +
            " &#183; " + median_text(summary.cpu_seconds, "CPU", seconds_text, " s") + " &#183; " +
            median_text(summary.peak_memory_bytes, "memory", mebibytes_text, " MiB");
    return "<th class=\"summary\" colspan=\"" + std::to_string(kColumnsPerConfiguration) + "\">" +
           text + "</th>";
}

std::string heading(int column, const char *type, const std::string &words, bool first = false) {
    return std::string("<th") + (first ? " class=\"first\"" : "") + " data-col=\"" +
           std::to_string(column) + "\" data-type=\"" + type + "\" title=\"sort by this column\">" +
           words + "</th>";
}

std::string set_table(const ReportSet &set, size_t index, const Report &report) {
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
    html += "<div class=\"scroll\"><table class=\"results\">\n<thead>\n<tr>" +
            heading(0, "text", "instance") +
            heading(1, "number", report.by_instance ? "seeds" : "seed");
    for (const ReportConfiguration &configuration : report.configurations)
        html += "<th class=\"configuration\" colspan=\"" +
                std::to_string(kColumnsPerConfiguration) + "\">" +
                html_escaped(configuration.name) + "</th>";
    html += "</tr>\n<tr><th></th><th></th>";
    for (const ReportSummary &summary : set.summaries) html += summary_cell(summary);
    html += "</tr>\n<tr><th></th><th></th>";
    for (size_t c = 0; c < report.configurations.size(); ++c) {
        int column = 2 + int(c) * kColumnsPerConfiguration;
        html += (report.by_instance ? heading(column, "number", "solved", true)
                                    : heading(column, "text", "status", true)) +
                heading(column + 1, "number", "fuel") + heading(column + 2, "number", "wall (s)") +
                heading(column + 3, "number", "CPU (s)") +
                heading(column + 4, "number", "memory (MiB)");
    }
    html += "</tr>\n</thead>\n<tbody>\n";
    for (const ReportRow &row : set.rows) {
        std::string solved;
        for (const std::optional<ReportCell> &cell : row.cells)
            solved += !cell ? '-' : cell->solved == cell->runs ? '1' : '0';
        html += "<tr data-solved=\"" + solved + "\"><td data-v=\"" + html_escaped(row.instance) +
                "\">" + html_escaped(row.instance) + "</td>" +
                number_cell(row.seed_number, row.seed_number ? figure_text(*row.seed_number) : "");
        for (const std::optional<ReportCell> &cell : row.cells) {
            if (!cell) {
                html += "<td class=\"first absent\"></td>";
                for (int i = 1; i < kColumnsPerConfiguration; ++i)
                    html += "<td class=\"absent\"></td>";
                continue;
            }
            std::string status = html_escaped(cell->status);
            if (report.by_instance)
                html += "<td class=\"first number status-" + status + "\" data-v=\"" +
                        figure_text(double(cell->solved) / double(cell->runs)) + "\">" +
                        std::to_string(cell->solved) + " of " + std::to_string(cell->runs) +
                        "</td>";
            else
                html += "<td class=\"first status-" + status + "\" data-v=\"" + status + "\">" +
                        status + "</td>";
            html += number_cell(cell->fuel, cell->fuel_text);
            html += number_cell(cell->wall_seconds,
                                cell->wall_seconds ? seconds_text(*cell->wall_seconds) : "");
            html += number_cell(cell->cpu_seconds,
                                cell->cpu_seconds ? seconds_text(*cell->cpu_seconds) : "");
            html += number_cell(
                cell->peak_memory_bytes,
                cell->peak_memory_bytes ? mebibytes_text(*cell->peak_memory_bytes) : "");
        }
        html += "</tr>\n";
    }
    html += "</tbody>\n</table></div>\n</section>\n";
    return html;
}

std::string picture_html(const ReportPicture &picture) {
    std::string html = "<figure>";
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
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        std::string(kPolicy) +
        "\">\n<meta name=\"viewport\" content=\"width=device-width, "
        "initial-scale=1\">\n<title>" +
        html_escaped(text.title) + "</title>\n<style>" + kStyle +
        "</style>\n</head>\n<body>\n<header>\n<h1>" + html_escaped(text.title) +
        "</h1>\n<ul class=\"sources\">\n";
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
    for (size_t i = 0; i < report.sets.size(); ++i) html += set_table(report.sets[i], i, report);
    if (!pictures.empty()) {
        html += "<section class=\"pictures\">\n<h2>Plots</h2>\n";
        for (const ReportPicture &picture : pictures) html += picture_html(picture);
        html += "</section>\n";
    }
    html += "<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    return html;
}

}  // namespace velk::host
