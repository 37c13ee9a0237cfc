#include "host/campaigns/compare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <map>

#include "host/campaigns/result_line.h"
#include "host/campaigns/statistics.h"
#include "host/formats/printf_text.h"

namespace velk::host {

namespace {

std::string field_text(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || field->is_null()) return "";
    return field->is_string() ? field->get<std::string>() : field->dump();
}

bool solved(const nlohmann::json &line) { return field_text(line, "status") == "satisfied"; }

// What a pair's reports were: status, count and digest.
std::string report_text(const nlohmann::json &line) {
    std::string text =
        field_text(line, "status") + ", " + field_text(line, "num_reports") + " reports";
    std::string digest = field_text(line, "reports_sha256");
    if (!digest.empty()) text += " " + digest.substr(0, 12);
    return text;
}

bool differ(const nlohmann::json &a, const nlohmann::json &b,
            std::initializer_list<const char *> names) {
    for (const char *name : names) {
        std::string x = field_text(a, name), y = field_text(b, name);
        if (!x.empty() && !y.empty() && x != y) return true;
    }
    return false;
}

std::optional<double> fuel_of(const nlohmann::json &line) {
    auto fuel = line.find("fuel_used");
    if (fuel == line.end() || !fuel->is_number()) return std::nullopt;
    return fuel->get<double>();
}

std::map<std::string, const ResultLine *> by_pair(const std::vector<ResultLine> &lines) {
    std::map<std::string, const ResultLine *> pairs;
    PairLines checked;
    for (const ResultLine &line : lines) {
        std::string key = result_pair_key(line.value, line.where);
        if (checked.add(key, line)) pairs.emplace(key, &line);
    }
    return pairs;
}

}  // namespace

double sign_test_p_value(uint64_t less, uint64_t more) {
    uint64_t n = less + more, k = std::min(less, more);
    if (n == 0) return 1;
    // The lower tail P(X <= k) for X ~ Binomial(n, 1/2), term by term in
    // logarithms so that large n neither overflows nor underflows early.
    double log_half_n = -double(n) * std::log(2.0);
    double tail = 0;
    for (uint64_t i = 0; i <= k; ++i)
        tail += std::exp(std::lgamma(double(n) + 1) - std::lgamma(double(i) + 1) -
                         std::lgamma(double(n - i) + 1) + log_half_n);
    return std::min(1.0, 2 * tail);
}

Comparison compare_results(const std::vector<ResultLine> &a, const std::vector<ResultLine> &b) {
    Comparison result;
    auto a_pairs = by_pair(a), b_pairs = by_pair(b);
    result.a_lines = a_pairs.size();
    result.b_lines = b_pairs.size();
    for (const auto &[key, a_line] : a_pairs) {
        auto found = b_pairs.find(key);
        if (found == b_pairs.end()) {
            ++result.a_only;
            continue;
        }
        const nlohmann::json &x = a_line->value, &y = found->second->value;
        ++result.paired;
        bool a_solved = solved(x), b_solved = solved(y);
        if (a_solved && b_solved) {
            ++result.solved_both;
            auto fuel_a = fuel_of(x), fuel_b = fuel_of(y);
            if (fuel_a && fuel_b) {
                if (*fuel_a > 0) result.fuel_ratios.push_back(*fuel_b / *fuel_a);
                if (*fuel_b < *fuel_a)
                    ++result.b_less;
                else if (*fuel_b > *fuel_a)
                    ++result.b_more;
                else
                    ++result.same;
            }
        } else if (a_solved) {
            ++result.solved_a_only;
        } else if (b_solved) {
            ++result.solved_b_only;
        } else {
            ++result.solved_neither;
        }
        if (differ(x, y, {"status"})) ++result.status_differs;
        if (differ(x, y, {"num_reports", "reports_sha256"}))
            result.differences.push_back({result_instance_name(x, a_line->where),
                                          field_text(x, "seed"), report_text(x), report_text(y)});
    }
    result.b_only = result.b_lines - result.paired;
    std::sort(result.fuel_ratios.begin(), result.fuel_ratios.end());
    result.p_value = sign_test_p_value(result.b_less, result.b_more);
    return result;
}

std::string comparison_text(const Comparison &c, const std::string &a_name,
                            const std::string &b_name) {
    auto count = [](uint64_t n) { return (unsigned long long)n; };
    std::string out;
    out += printf_text("A                 %s (%llu pairs)\n", a_name.c_str(), count(c.a_lines));
    out += printf_text("B                 %s (%llu pairs)\n", b_name.c_str(), count(c.b_lines));
    out += printf_text("paired            %llu (in A only %llu, in B only %llu)\n", count(c.paired),
                       count(c.a_only), count(c.b_only));
    out += printf_text("solved by both    %llu\n", count(c.solved_both));
    out += printf_text("solved by A only  %llu\n", count(c.solved_a_only));
    out += printf_text("solved by B only  %llu\n", count(c.solved_b_only));
    out += printf_text("solved by neither %llu\n", count(c.solved_neither));
    if (!c.fuel_ratios.empty())
        out += printf_text(
            "fuel ratio B/A    median %.4g, quartiles %.4g and %.4g (nearest rank), on "
            "%zu pairs both solved\n",
            median(c.fuel_ratios), percentile(c.fuel_ratios, 25), percentile(c.fuel_ratios, 75),
            c.fuel_ratios.size());
    out += printf_text(
        "sign test         B used less fuel on %llu, more on %llu, as much on %llu: "
        "two-sided p = %.4g\n",
        count(c.b_less), count(c.b_more), count(c.same), c.p_value);
    out += printf_text("status differs    on %llu pairs\n", count(c.status_differs));
    out += printf_text("reports differ    on %zu pairs\n", c.differences.size());
    for (const ReportDifference &d : c.differences)
        out += "  " + d.instance + " seed " + d.seed + ": A " + d.a_text + "; B " + d.b_text + "\n";
    return out;
}

}  // namespace velk::host
