// Host-side challenge values and their boundary layout.
#pragma once

#include <velk/boundary.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace velk::host {

using Seed = std::array<uint8_t, 32>;

// The most variables a challenge may have, whatever its form: literals are
// signed 32-bit integers, and the generator's variable count must leave room
// for one more.
inline constexpr uint64_t kMaxVariables = 2147483646;

// A challenge's clauses, kept as a module is handed them: one boundary
// record a clause (its capacity its length), pointing into blocks of
// literals that never move, so that the records serve a solve in place and
// a clause costs its literals and its record, with no allocation of its
// own. Copies share the records and blocks, which stay put as long as any
// copy holds them: a campaign's pairs of one file each hold the file's
// clauses for the price of a pointer. A change to a list whose storage is
// shared first takes a private copy of it, so no other copy sees the
// change; a move keeps every address.
class ClauseList {
public:
    using Clause = std::span<const int32_t>;

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Clause;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Clause;

        Iterator() = default;
        explicit Iterator(const VelkLiteralList *record) : record_(record) {}
        Clause operator*() const { return Clause(record_->literals, record_->length); }
        Iterator &operator++() {
            ++record_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++record_;
            return before;
        }
        bool operator==(const Iterator &) const = default;

    private:
        const VelkLiteralList *record_ = nullptr;
    };

    ClauseList() = default;
    ClauseList(std::initializer_list<std::initializer_list<int32_t>> clauses);
    ClauseList(const std::vector<std::vector<int32_t>> &clauses);

    // The clauses as vectors, for code that edits them.
    operator std::vector<std::vector<int32_t>>() const;

    size_t size() const { return storage_ ? storage_->records.size() : 0; }
    bool empty() const { return size() == 0; }
    Clause operator[](size_t i) const {
        const VelkLiteralList &record = storage_->records[i];
        return Clause(record.literals, record.length);
    }
    Clause front() const { return (*this)[0]; }
    Clause back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(records()); }
    Iterator end() const { return Iterator(records() + size()); }

    // Room for `clauses` records, so that they are not copied as they grow.
    void reserve(size_t clauses) { own().records.reserve(clauses); }
    void push_back(Clause clause);
    void push_back(std::initializer_list<int32_t> clause) {
        push_back(Clause(clause.begin(), clause.size()));
    }
    // A clause built literal by literal: open_clause() appends an empty
    // clause, and add_to_last() appends a literal to the last clause, which
    // must be one that open_clause() began.
    void open_clause();
    void add_to_last(int32_t literal);

    // Literals in all clauses.
    uint64_t literal_count() const { return storage_ ? storage_->literal_count : 0; }
    // The records, size() of them (an address that is never read when
    // there are none); valid while this list or a copy of it is unchanged.
    const VelkLiteralList *records() const { return storage_ ? storage_->records.data() : nullptr; }

    friend bool operator==(const ClauseList &a, const ClauseList &b);

private:
    // The records and the blocks of literals they point into.
    struct Storage {
        std::vector<VelkLiteralList> records;
        std::vector<std::unique_ptr<int32_t[]>> blocks;
        int32_t *free = nullptr;
        size_t room = 0;
        uint64_t literal_count = 0;

        // Where `count` more literals go at the end of the last block.
        int32_t *place(size_t count);
        void push_back(Clause clause);
    };

    // The storage, this list's alone, for a change.
    Storage &own();

    std::shared_ptr<Storage> storage_;
};

// A challenge as the host holds it: plain values, no boundary storage.
struct ChallengeValue {
    Seed seed{};
    uint64_t num_variables = 0;
    ClauseList clauses;

    bool operator==(const ChallengeValue &) const = default;
};

// The boundary record of one clause held in `storage`, whose first `length`
// literals are the clause; the capacity is the storage's size. A module
// only reads a challenge, so the record may point into const storage.
VelkLiteralList literal_list_record(const std::vector<int32_t> &storage, uint64_t length);

// The boundary record of `value`'s seed and variable count with its clauses
// in `clause_records`, whose first value.clauses.size() records are the
// clauses; the capacity is the records' count.
VelkChallenge challenge_record(const ChallengeValue &value,
                               std::vector<VelkLiteralList> &clause_records);

// The boundary form of a ChallengeValue: the value's own clause records,
// read in place, so the value must outlive it; every list's capacity is
// its length.
class BoundaryChallenge {
public:
    explicit BoundaryChallenge(const ChallengeValue &value);
    BoundaryChallenge(const BoundaryChallenge &) = delete;
    BoundaryChallenge &operator=(const BoundaryChallenge &) = delete;

    const VelkChallenge *get() const { return &record_; }

private:
    VelkChallenge record_{};
};

// True when every clause has a literal that `variables` (one 0/1 byte per
// variable) makes true. Literals outside 1..n count as false.
bool satisfies(const ChallengeValue &challenge, const std::vector<uint8_t> &variables);

// Index of the first clause that `variables` leaves unsatisfied, or -1.
int64_t first_unsatisfied_clause(const ChallengeValue &challenge,
                                 const std::vector<uint8_t> &variables);

}  // namespace velk::host
