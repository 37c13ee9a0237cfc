#include "json_value.h"

#include <cstring>
#include <new>

#include "support/memory.h"

namespace velk::json {

namespace {

// Byte order of the keys, as unsigned bytes, shorter prefix first.
int compare_keys(std::string_view a, std::string_view b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool key_below(const Member &a, const Member &b) {
    return compare_keys(view(a.key), view(b.key)) < 0;
}

// Members are trivially relocatable: the sort moves them as bytes, without
// constructing, destroying or allocating anything.
void relocate(Member *to, const Member *from, uint64_t count) {
    std::memcpy(static_cast<void *>(to), static_cast<const void *>(from), count * sizeof(Member));
}

// Runs this short are sorted by insertion, which needs no scratch: an object
// of few keys is ordered without any request to the allocator.
constexpr uint64_t kInsertionRun = 16;

void insertion_sort(Member *first, uint64_t count) {
    for (uint64_t i = 1; i < count; ++i) {
        if (!key_below(first[i], first[i - 1])) continue;
        alignas(Member) unsigned char held[sizeof(Member)];
        relocate(reinterpret_cast<Member *>(held), first + i, 1);
        const Member &moving = *std::launder(reinterpret_cast<const Member *>(held));
        uint64_t at = i;
        do {
            relocate(first + at, first + at - 1, 1);
            --at;
        } while (at > 0 && key_below(moving, first[at - 1]));
        relocate(first + at, reinterpret_cast<const Member *>(held), 1);
    }
}

// Stable merge sort; `scratch` holds count / 2 members.
void merge_sort(Member *first, uint64_t count, Member *scratch) {
    if (count <= kInsertionRun) {
        insertion_sort(first, count);
        return;
    }
    uint64_t half = count / 2;
    merge_sort(first, half, scratch);
    merge_sort(first + half, count - half, scratch);
    if (!key_below(first[half], first[half - 1])) return;
    // The left run moves out; the merge fills from the front, never
    // overtaking the unread part of the right run. Ties take the left run.
    relocate(scratch, first, half);
    uint64_t left = 0, right = half, out = 0;
    while (left < half && right < count) {
        if (key_below(first[right], scratch[left]))
            relocate(first + out++, first + right++, 1);
        else
            relocate(first + out++, scratch + left++, 1);
    }
    relocate(first + out, scratch + left, half - left);
}

// The first member whose key is not below `key`.
uint64_t lower_bound(const List<Member> &members, std::string_view key) {
    uint64_t low = 0, high = members.size();
    while (low < high) {
        uint64_t mid = low + (high - low) / 2;
        if (compare_keys(view(members[mid].key), key) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

}  // namespace

void Object::append(Text key, Value value) {
    members_.push_back(Member{static_cast<Text &&>(key), static_cast<Value &&>(value)});
}

void Object::order_by_key() {
    uint64_t count = members_.size();
    bool ordered = true;
    for (uint64_t i = 1; i < count && ordered; ++i)
        ordered = key_below(members_[i - 1], members_[i]);
    // Keys read in ascending order, each once: nothing to move.
    if (ordered) return;

    if (count <= kInsertionRun) {
        insertion_sort(members_.data(), count);
    } else {
        uint64_t half = count / 2;
        size_t bytes = request_bytes(half, sizeof(Member), alignof(Member));
        auto *scratch = static_cast<Member *>(obtain(bytes, alignof(Member)));
        merge_sort(members_.data(), count, scratch);
        release(scratch, bytes, alignof(Member));
    }

    // Of equal keys, now adjacent in reading order, the last one read stays;
    // moving it over an earlier one releases that one's storage.
    uint64_t kept = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (i + 1 < count && !key_below(members_[i], members_[i + 1])) continue;
        if (kept != i) members_[kept] = static_cast<Member &&>(members_[i]);
        ++kept;
    }
    members_.truncate(kept);
}

const Value *Object::find(std::string_view key) const {
    uint64_t at = lower_bound(members_, key);
    if (at < members_.size() && compare_keys(view(members_[at].key), key) == 0)
        return &members_[at].value;
    return nullptr;
}

}  // namespace velk::json
