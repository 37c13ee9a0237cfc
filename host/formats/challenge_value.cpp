/*
 * Stores clauses as boundary records over blocks of literals, and lays a challenge out for a
 * module. Each change to a ClauseList goes through own(), which makes the storage, or a private
 * copy of a shared one, before Storage::place() hands out room for literals. Blocks are never
 * resized, so the addresses in the records hold while further clauses are added. The challenge
 * records copy the seed and variable count but only point at the clauses, and the last two
 * functions check an assignment against them.
 */
#include "host/formats/challenge_value.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace velk::host {

namespace {

// The address of an empty list: its element alignment, never read.
template <class T>
T *empty_address() {
    return reinterpret_cast<T *>(alignof(T));
}

// Literals a block holds unless a clause needs more: 1 MiB.
constexpr size_t kBlockLiterals = size_t{1} << 18;

}  // namespace

ClauseList::ClauseList(std::initializer_list<std::initializer_list<int32_t>> clauses) {
    reserve(clauses.size());
    for (std::initializer_list<int32_t> clause : clauses) push_back(clause);
}

ClauseList::ClauseList(const std::vector<std::vector<int32_t>> &clauses) {
    reserve(clauses.size());
    for (const std::vector<int32_t> &clause : clauses) push_back(Clause(clause));
}

ClauseList::Storage &ClauseList::own() {
    if (!storage_) {
        storage_ = std::make_shared<Storage>();
    } else if (storage_.use_count() > 1) {
        // Another copy holds the storage: this list's change goes into a
        // copy of its own, with one block for all the literals so far.
        auto copy = std::make_shared<Storage>();
        copy->records.reserve(storage_->records.size());
        // place() makes one block large enough for everything, and the next two lines hand its
        // room back, so that the push_back calls below fill that block in order. They also do the
        // counting of literals, which place() leaves alone.
        copy->place(storage_->literal_count);
        copy->free -= storage_->literal_count;
        copy->room += storage_->literal_count;
        for (Clause clause : *this) copy->push_back(clause);
        storage_ = std::move(copy);
    } else {
        // The last holder: whatever copies released the storage are done
        // reading it before this list writes.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    return *storage_;
}

ClauseList::operator std::vector<std::vector<int32_t>>() const {
    std::vector<std::vector<int32_t>> clauses;
    clauses.reserve(size());
    for (Clause clause : *this) clauses.emplace_back(clause.begin(), clause.end());
    return clauses;
}

// A run is never split: with room for 2, a clause of 3 leaves those 2 unused and starts a new
// block of 262144 literals, of which 262141 stay free. The block is uninitialised, so the caller
// must write what it asked for.
int32_t *ClauseList::Storage::place(size_t count) {
    if (count > room) {
        size_t size = std::max(kBlockLiterals, count);
        blocks.push_back(std::make_unique_for_overwrite<int32_t[]>(size));
        free = blocks.back().get();
        room = size;
    }
    int32_t *at = free;
    free += count;
    room -= count;
    return at;
}

void ClauseList::Storage::push_back(Clause clause) {
    size_t size = clause.size();
    if (size == 0) {
        records.push_back(VelkLiteralList{0, empty_address<int32_t>(), 0});
        return;
    }
    int32_t *at = place(size);
    // The common clause of three is copied in place, not by a call.
    if (size == 3) {
        at[0] = clause[0];
        at[1] = clause[1];
        at[2] = clause[2];
    } else {
        std::copy(clause.begin(), clause.end(), at);
    }
    records.push_back(VelkLiteralList{size, at, size});
    literal_count += size;
}

void ClauseList::push_back(Clause clause) { own().push_back(clause); }

void ClauseList::open_clause() {
    own().records.push_back(VelkLiteralList{0, empty_address<int32_t>(), 0});
}

// Relies on the last clause's literals ending exactly at free, so that the next slot continues
// them.
void ClauseList::add_to_last(int32_t literal) {
    Storage &storage = own();
    VelkLiteralList &last = storage.records.back();
    if (storage.room == 0 && last.length != 0) {
        // The clause fills its block: it moves to a new one, whole.
        int32_t *moved = storage.place(last.length + 1);
        std::copy(last.literals, last.literals + last.length, moved);
        // Gives back the extra slot, so that place(1) below returns it: a clause of 3 moves to the
        // block's first 3 places and its fourth literal lands right after.
        storage.free = moved + last.length;
        storage.room += 1;
        last.literals = moved;
    }
    int32_t *at = storage.place(1);
    if (last.length == 0) last.literals = at;
    *at = literal;
    ++last.length;
    last.capacity = last.length;
    ++storage.literal_count;
}

bool operator==(const ClauseList &a, const ClauseList &b) {
    if (a.storage_ == b.storage_) return true;
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!std::ranges::equal(a[i], b[i])) return false;
    return true;
}

VelkLiteralList literal_list_record(const std::vector<int32_t> &storage, uint64_t length) {
    int32_t *address =
        storage.empty() ? empty_address<int32_t>() : const_cast<int32_t *>(storage.data());
    return VelkLiteralList{storage.size(), address, length};
}

VelkChallenge challenge_record(const ChallengeValue &value,
                               std::vector<VelkLiteralList> &clause_records) {
    VelkChallenge record{};
    // The record points at clause_records' own buffer, so that vector must not grow or go away
    // while the record is in use.
    record.clauses = VelkClauseList{
        clause_records.size(),
        clause_records.empty() ? empty_address<VelkLiteralList>() : clause_records.data(),
        value.clauses.size()};
    for (size_t i = 0; i < 32; ++i) record.seed[i] = value.seed[i];
    record.num_variables = value.num_variables;
    return record;
}

// A change to the value's clauses can move or replace the records, leaving the address taken here
// stale.
BoundaryChallenge::BoundaryChallenge(const ChallengeValue &value) {
    const ClauseList &clauses = value.clauses;
    record_.clauses =
        VelkClauseList{clauses.size(),
                       clauses.empty() ? empty_address<VelkLiteralList>()
                                       : const_cast<VelkLiteralList *>(clauses.records()),
                       clauses.size()};
    for (size_t i = 0; i < 32; ++i) record_.seed[i] = value.seed[i];
    record_.num_variables = value.num_variables;
}

// An empty clause is never satisfied. With variables {1, 0}, clause [-1, 2] fails: variable 1 is
// true and 2 is false, so neither agrees with its literal's sign, and the clause's index is
// returned.
int64_t first_unsatisfied_clause(const ChallengeValue &challenge,
                                 const std::vector<uint8_t> &variables) {
    for (size_t c = 0; c < challenge.clauses.size(); ++c) {
        bool satisfied = false;
        for (int32_t literal : challenge.clauses[c]) {
            uint64_t variable = static_cast<uint64_t>(std::llabs(static_cast<long long>(literal)));
            if (variable == 0 || variable > variables.size()) continue;
            bool value = variables[variable - 1] != 0;
            if (value == (literal > 0)) {
                satisfied = true;
                break;
            }
        }
        if (!satisfied) return static_cast<int64_t>(c);
    }
    return -1;
}

bool satisfies(const ChallengeValue &challenge, const std::vector<uint8_t> &variables) {
    // The length is compared first, as the search alone would accept an assignment that is too
    // short or too long whenever the clauses happen to hold.
    return variables.size() == challenge.num_variables &&
           first_unsatisfied_clause(challenge, variables) < 0;
}

}  // namespace velk::host
