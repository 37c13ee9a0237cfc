/*
 * Pairs the result lines of two campaign files by key and reduces the pairs to counts, ratios and
 * averages. Each file first becomes a keyed map of parsed figures; one pass over A's map then
 * looks each key up in B's, sorts the pair by who solved it and feeds the running tallies, which
 * turn into statistics only after the last pair. The instance by instance form splits the same
 * maps by instance name and runs that pass on each part. The maps point into the caller's vectors
 * of lines, which must outlive them.
 */
#include "host/campaigns/compare.h"

#include <algorithm>
#include <set>

#include "host/campaigns/result_line.h"

namespace velk::host {

namespace {

// An absent or null field reads as empty; a value that is not a string gives its JSON text, so the
// number 3 and the string "3" compare equal.
std::string field_text(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    if (field == line.end() || field->is_null()) return "";
    return field->is_string() ? field->get<std::string>() : field->dump();
}

// What a pair's reports were: status, count and digest.
std::string report_text(const nlohmann::json &line) {
    std::string text =
        field_text(line, "status") + ", " + field_text(line, "num_reports") + " reports";
    std::string digest = field_text(line, "reports_sha256");
    if (!digest.empty()) text += " " + digest.substr(0, 12);
    return text;
}

// A field counts only when both lines hold it. With counts 3 and 3 and a digest on one side only,
// the result is false; counts 3 and 4 give true at once.
bool reports_differ(const nlohmann::json &a, const nlohmann::json &b) {
    for (const char *name : {"num_reports", "reports_sha256"}) {
        std::string x = field_text(a, name), y = field_text(b, name);
        if (!x.empty() && !y.empty() && x != y) return true;
    }
    return false;
}

// One side's pair: its line and what it measured.
struct Side {
    const ResultLine *line = nullptr;
    ResultFigures figures;
};

// The pairs of one file by key, the first line of a pair kept; the keys in
// the order they first appear.
struct Pairs {
    std::map<std::string, Side> by_key;
    std::vector<std::string> order;
};

Pairs pairs_of(const std::vector<ResultLine> &lines) {
    Pairs pairs;
    // The same line twice is one result; two different lines for a pair
    // are refused.
    PairLines checked;
    for (const ResultLine &line : lines) {
        std::string key = result_pair_key(line.value, line.where);
        // A repeat is skipped before its figures are parsed, which keeps `order` free of
        // duplicates and as long as `by_key`.
        if (!checked.add(key, line)) continue;
        auto [entry, added] = pairs.by_key.try_emplace(key);
        entry->second = {&line, result_figures(line.value, line.where)};
        pairs.order.push_back(key);
    }
    return pairs;
}

// Collects B against A on one figure, pair by pair, then sums it up.
class FigureTally {
public:
    explicit FigureTally(std::optional<double> ResultFigures::*member) : member_(member) {}

    void add(const ResultFigures &a, const ResultFigures &b) {
        std::optional<double> x = a.*member_, y = b.*member_;
        if (!x || !y) {
            ++result_.missing;
            return;
        }
        // Such a pair enters neither the ratios nor the sign test. When both figures are 0 it adds
        // to both zero counts.
        if (*x == 0 || *y == 0) {
            result_.a_zero += *x == 0;
            result_.b_zero += *y == 0;
            return;
        }
        // With A at 2 and B at 3 the ratio is 1.5 and B counts as more. Each ratio stored adds to
        // exactly one of the three counts, so they sum to the number of ratios.
        ratios_.push_back(*y / *x);
        if (*y < *x)
            ++result_.b_less;
        else if (*y > *x)
            ++result_.b_more;
        else
            ++result_.same;
    }

    FigureComparison result() const {
        FigureComparison result = result_;
        result.ratios = spread_of(ratios_);
        // Ties stay out of the test: only the pairs where B is below or above A are passed.
        result.p_value = two_sided_binomial_p(result.b_less, result.b_more);
        return result;
    }

private:
    std::optional<double> ResultFigures::*member_;
    std::vector<double> ratios_;
    FigureComparison result_;
};

// Sums the penalised time of each side over the paired pairs.
class PenaltyTally {
public:
    PenaltyTally(const Penalty &penalty, std::optional<double> ResultFigures::*member,
                 SolvedRule rule)
        : penalty_(penalty), member_(member), rule_(rule) {}

    // A pair is added to both sums or to neither, so the two averages cover the same pairs.
    void add(const ResultFigures &a, const ResultFigures &b) {
        std::optional<double> x = charge(a, result_.a_over_limit),
                              y = charge(b, result_.b_over_limit);
        if (!x || !y) {
            ++result_.missing;
            return;
        }
        a_sum_ += *x;
        b_sum_ += *y;
        ++counted_;
    }

    // Absent when no pair could be counted.
    std::optional<PenalisedTimes> result() const {
        if (counted_ == 0) return std::nullopt;
        PenalisedTimes result = result_;
        result.a = a_sum_ / double(counted_);
        result.b = b_sum_ / double(counted_);
        return result;
    }

private:
    // What one side's pair counts; absent when a solved line lacks its time.
    std::optional<double> charge(const ResultFigures &side, uint64_t &over_limit) const {
        // With a limit of 10 s and a penalty of 20 s, a pair solved in 4 s is charged 4, one
        // solved in 12 s is charged 20 and counted over the limit, and an unsolved one is charged
        // 20 even if it lacks a time. A time of exactly 10 stays as it is.
        if (!side.solved(rule_)) return penalty_.seconds;
        std::optional<double> time = side.*member_;
        if (!time) return std::nullopt;
        if (penalty_.time_limit && *time > *penalty_.time_limit) {
            ++over_limit;
            return penalty_.seconds;
        }
        return time;
    }

    Penalty penalty_;
    std::optional<double> ResultFigures::*member_;
    SolvedRule rule_;
    double a_sum_ = 0, b_sum_ = 0;
    uint64_t counted_ = 0;
    PenalisedTimes result_;
};

Comparison compare_pairs(const Pairs &a, const Pairs &b, const Penalties &penalties,
                         SolvedRule rule) {
    Comparison result;
    result.rule = rule;
    result.a_lines = a.by_key.size();
    result.b_lines = b.by_key.size();
    FigureTally fuel(&ResultFigures::fuel_used), wall(&ResultFigures::wall_seconds),
        cpu(&ResultFigures::cpu_seconds), flips(&ResultFigures::flips);
    std::optional<PenaltyTally> par_wall, par_cpu;
    if (penalties.wall) par_wall.emplace(*penalties.wall, &ResultFigures::wall_seconds, rule);
    if (penalties.cpu) par_cpu.emplace(*penalties.cpu, &ResultFigures::cpu_seconds, rule);
    for (const auto &[key, a_side] : a.by_key) {
        auto found = b.by_key.find(key);
        if (found == b.by_key.end()) {
            ++result.a_only;
            continue;
        }
        const Side &b_side = found->second;
        const ResultFigures &x = a_side.figures, &y = b_side.figures;
        ++result.paired;
        ++result.a_configurations[result_configuration(a_side.line->value)];
        ++result.b_configurations[result_configuration(b_side.line->value)];
        result.a_wrong += x.status == kWrongStatus;
        result.b_wrong += y.status == kWrongStatus;
        result.a_unsatisfiable += x.status == "unsatisfiable";
        result.b_unsatisfiable += y.status == "unsatisfiable";
        // The ratios take only the pairs both solved, since the time of an unsolved run tells when
        // it ended and not what a solution costs. The four cases exclude each other, so their
        // counts sum to `paired`.
        if (x.solved(rule) && y.solved(rule)) {
            ++result.solved_both;
            fuel.add(x, y);
            wall.add(x, y);
            cpu.add(x, y);
            flips.add(x, y);
        } else if (x.solved(rule)) {
            ++result.solved_a_only;
        } else if (y.solved(rule)) {
            ++result.solved_b_only;
        } else {
            ++result.solved_neither;
            if (x.status != y.status) ++result.unsolved_endings[{x.status, y.status}];
        }
        // Unlike the ratios, the penalised averages are offered every paired pair: an unsolved one
        // counts through its penalty.
        if (par_wall) par_wall->add(x, y);
        if (par_cpu) par_cpu->add(x, y);
        if (reports_differ(a_side.line->value, b_side.line->value))
            result.differences.push_back(
                {result_instance_name(a_side.line->value, a_side.line->where),
                 field_text(a_side.line->value, "seed"), report_text(a_side.line->value),
                 report_text(b_side.line->value)});
    }
    // Keys are unique on each side, so every paired pair uses up one of B's: 10 pairs in B with 7
    // paired leave 3, and the subtraction cannot wrap below 0.
    result.b_only = result.b_lines - result.paired;
    result.mcnemar_p = two_sided_binomial_p(result.solved_a_only, result.solved_b_only);
    result.fuel = fuel.result();
    result.wall = wall.result();
    result.cpu = cpu.result();
    result.flips = flips.result();
    if (par_wall) result.par_wall = par_wall->result();
    // CPU time only where every pair counted has it: an older velk's lines
    // have none, and a partial average would mislead.
    if (par_cpu) {
        result.par_cpu = par_cpu->result();
        if (result.par_cpu && result.par_cpu->missing != 0) result.par_cpu.reset();
    }
    return result;
}

}  // namespace

uint64_t Comparison::unsolved_differently() const {
    uint64_t total = 0;
    for (const auto &entry : unsolved_endings) total += entry.second;
    return total;
}

std::optional<double> recorded_time_limit(const std::vector<ResultLine> &a,
                                          const std::vector<ResultLine> &b) {
    return recorded_limit({&a, &b}, "timeout");
}

std::optional<double> recorded_cpu_limit(const std::vector<ResultLine> &a,
                                         const std::vector<ResultLine> &b) {
    return recorded_limit({&a, &b}, "cpu_limit");
}

Comparison compare_results(const std::vector<ResultLine> &a, const std::vector<ResultLine> &b,
                           const Penalties &penalties, SolvedRule rule) {
    return compare_pairs(pairs_of(a), pairs_of(b), penalties, rule);
}

std::vector<std::pair<std::string, Comparison>> compare_by_instance(
    const std::vector<ResultLine> &a, const std::vector<ResultLine> &b, const Penalties &penalties,
    SolvedRule rule) {
    Pairs all_a = pairs_of(a), all_b = pairs_of(b);
    std::vector<std::string> order;
    std::map<std::string, std::pair<Pairs, Pairs>> split;
    auto add = [&](const Pairs &pairs, bool to_a) {
        for (const std::string &key : pairs.order) {
            const Side &side = pairs.by_key.at(key);
            std::string instance = result_instance_name(side.line->value, side.line->where);
            // A new entry starts with an empty set for both sides, so an instance only one file
            // holds is still compared, with nothing paired.
            auto [entry, added] = split.try_emplace(instance);
            if (added) order.push_back(instance);
            Pairs &into = to_a ? entry->second.first : entry->second.second;
            into.by_key.emplace(key, side);
            into.order.push_back(key);
        }
    };
    // A goes first, so its instances take their places in `order` before those only B holds.
    add(all_a, true);
    add(all_b, false);
    std::vector<std::pair<std::string, Comparison>> result;
    for (const std::string &instance : order) {
        const auto &[x, y] = split.at(instance);
        result.emplace_back(instance, compare_pairs(x, y, penalties, rule));
    }
    return result;
}

}  // namespace velk::host
