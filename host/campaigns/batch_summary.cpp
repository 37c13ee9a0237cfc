/*
 * Turns per-pair result records into counts and spreads, then lays those out as aligned plain
 * text. summarize makes one pass over the records, and both tables work from the finished Summary
 * without seeing a record. A figure that a record lacks stays out of its spread, so each spread
 * carries its own sample count; summary_table sets that count against the number of pairs to show
 * how much of the data a median rests on.
 */
#include "host/campaigns/batch_summary.h"

#include <algorithm>
#include <map>

#include "host/formats/printf_text.h"
#include "host/run/solve_status.h"

namespace velk::host {

namespace {

bool is_velk_status(const std::string &status) {
    for (SolveStatus kind : kSolveStatuses)
        if (status == status_name(kind)) return true;
    return false;
}

std::string seconds_text(double seconds) { return printf_text("%.3f s", seconds); }

std::string fuel_text(double fuel) { return printf_text("%.0f", fuel); }

// "median X, p90 Y, max Z", and on how many pairs when not all of them.
std::string spread_text(const Spread &spread, uint64_t pairs, std::string (*text)(double)) {
    std::string out =
        "median " + text(spread.median) + ", p90 " + text(spread.p90) + ", max " + text(spread.max);
    // With 8 samples for 10 pairs the line ends in " (on the 8 of 10 pairs that know it)"; with 10
    // samples nothing is added.
    if (spread.count != pairs)
        out += printf_text(" (on the %zu of %llu pairs that know it)", spread.count,
                           (unsigned long long)pairs);
    return out;
}

}  // namespace

uint64_t Summary::count_of(const std::string &status) const {
    // A status that is not listed counts as 0, which agrees with summarize leaving out statuses
    // that did not occur.
    for (const auto &[name, count] : statuses)
        if (name == status) return count;
    return 0;
}

Summary summarize(const std::vector<ResultFigures> &records, SolvedRule rule) {
    Summary summary;
    // The map keeps its keys in byte order, and the loop that appends the foreign statuses relies
    // on that for its output order.
    std::map<std::string, uint64_t> counts;
    std::vector<double> fuel, wall, cpu, peak_rss;
    for (const ResultFigures &record : records) {
        ++counts[record.status];
        if (record.solved(rule)) ++summary.solved;
        // An absent figure is skipped rather than taken as 0, which would drag the median down.
        if (record.fuel_used) fuel.push_back(*record.fuel_used);
        if (record.wall_seconds) {
            wall.push_back(*record.wall_seconds);
            summary.summed_wall += *record.wall_seconds;
        }
        if (record.cpu_seconds) cpu.push_back(*record.cpu_seconds);
        if (record.peak_rss_bytes) peak_rss.push_back(*record.peak_rss_bytes);
    }
    summary.pairs = records.size();
    // Walking the status table instead of the map gives velk's statuses their table order; one
    // that no record had is not found and gets no entry.
    for (SolveStatus kind : kSolveStatuses) {
        auto found = counts.find(std::string(status_name(kind)));
        if (found != counts.end()) summary.statuses.emplace_back(*found);
    }
    for (const auto &entry : counts)
        if (!is_velk_status(entry.first)) summary.statuses.push_back(entry);
    summary.fuel = spread_of(fuel);
    summary.wall = spread_of(wall);
    summary.cpu = spread_of(cpu);
    summary.peak_rss = spread_of(peak_rss);
    return summary;
}

// Divides by 1024 until the value drops below it, then picks the decimals by magnitude: 1536 bytes
// become 1.5 and print as "1.50 KiB", while 200 KiB print as "200 KiB".
std::string memory_text(double bytes) {
    const char *units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    size_t unit = 0;
    // The second condition stops at the last unit, so a value of 1024 TiB or more stays in TiB
    // instead of indexing past the array.
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    if (unit == 0) return printf_text("%.0f B", bytes);
    return printf_text(bytes < 10    ? "%.2f %s"
                       : bytes < 100 ? "%.1f %s"
                                     : "%.0f %s",
                       bytes, units[unit]);
}

std::string summary_table(const Summary &s, const SummaryContext &context) {
    auto count = [](uint64_t n) { return (unsigned long long)n; };
    std::string out;
    if (context.planned) {
        out += printf_text("pairs           %llu of %llu finished", count(s.pairs),
                           count(*context.planned));
        if (context.earlier != 0)
            out += printf_text(", %llu of them by earlier runs", count(context.earlier));
        out += context.interrupted ? " (interrupted)\n" : "\n";
    } else {
        out += printf_text("pairs           %llu\n", count(s.pairs));
    }
    uint64_t satisfied = s.count_of("satisfied");
    // An empty summary shows 0.0% rather than dividing by zero; 3 satisfied of 8 pairs give 37.5%.
    double fraction = s.pairs == 0 ? 0 : 100.0 * double(satisfied) / double(s.pairs);
    out += printf_text("satisfied       %llu (%.1f%%)\n", count(satisfied), fraction);
    // The satisfied line is already out, printed even at a count of 0, so it is skipped here to
    // avoid a second one.
    for (const auto &[status, n] : s.statuses)
        if (status != "satisfied") out += printf_text("%-15s %llu\n", status.c_str(), count(n));
    // The other branch of the conditional makes its plain 0 a double, the type that %.1f reads
    // from the argument list.
    if (context.rule)
        out += printf_text("solved          %llu (%.1f%%): %s\n", count(s.solved),
                           s.pairs == 0 ? 0 : 100.0 * double(s.solved) / double(s.pairs),
                           solved_rule_text(*context.rule).c_str());
    if (s.fuel.count != 0)
        out += "fuel used       " + spread_text(s.fuel, s.pairs, fuel_text) + "\n";
    if (s.wall.count != 0)
        out += "wall per pair   " + spread_text(s.wall, s.pairs, seconds_text) + "\n";
    if (s.cpu.count != 0)
        out += "cpu per pair    " + spread_text(s.cpu, s.pairs, seconds_text) + "\n";
    if (s.peak_rss.count != 0)
        out += "peak rss        " + spread_text(s.peak_rss, s.pairs, memory_text) + "\n";
    // The sum adds up each pair's own wall time, so pairs that ran at the same time are counted in
    // full and it can exceed the time that passed.
    if (context.total_seconds)
        out += printf_text("total time      %.3f s\n", *context.total_seconds);
    else
        out += printf_text("summed wall     %.3f s\n", s.summed_wall);
    return out;
}

// Needs two passes: the name column's width and the presence of the "wrong" column shape the
// heading and each row alike, so both are settled before any text is written.
std::string instance_table(const std::vector<InstanceSummary> &instances) {
    size_t width = std::string("instance").size();
    bool any_wrong = false;
    for (const InstanceSummary &row : instances) {
        width = std::max(width, row.instance.size());
        any_wrong = any_wrong || row.summary.count_of(kWrongStatus) != 0;
    }
    auto figure = [](const Spread &spread, std::string (*text)(double)) {
        return spread.count == 0 ? std::string("-") : text(spread.median);
    };
    std::string out = printf_text("%-*s %7s %14s", int(width), "instance", "pairs", "solved");
    if (any_wrong) out += printf_text(" %7s", "wrong");
    out += printf_text(" %16s %12s %12s %12s\n", "median fuel", "median wall", "median cpu",
                       "median rss");
    for (const InstanceSummary &row : instances) {
        const Summary &s = row.summary;
        // Count and percentage are joined into one string first, so that the pair is right-aligned
        // as a single column.
        std::string solved =
            printf_text("%llu (%.0f%%)", (unsigned long long)s.solved,
                        s.pairs == 0 ? 0.0 : 100.0 * double(s.solved) / double(s.pairs));
        out += printf_text("%-*s %7llu %14s", int(width), row.instance.c_str(),
                           (unsigned long long)s.pairs, solved.c_str());
        if (any_wrong) out += printf_text(" %7llu", (unsigned long long)s.count_of(kWrongStatus));
        out +=
            printf_text(" %16s %12s %12s %12s\n", figure(s.fuel, fuel_text).c_str(),
                        figure(s.wall, seconds_text).c_str(), figure(s.cpu, seconds_text).c_str(),
                        figure(s.peak_rss, memory_text).c_str());
    }
    return out;
}

}  // namespace velk::host
