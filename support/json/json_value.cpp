#include "json_value.h"

#include <cstring>

namespace velk::json {

namespace {

// Byte order of the keys, as unsigned bytes, shorter prefix first.
int compare_keys(std::string_view a, std::string_view b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (order != 0) return order;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace

// Binary search for the first member whose key is not below `key`.
static uint64_t lower_bound(const List<Member> &members, std::string_view key) {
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

void Object::insert_or_assign(Text key, Value value) {
    uint64_t at = lower_bound(members_, view(key));
    if (at < members_.size() && compare_keys(view(members_[at].key), view(key)) == 0) {
        members_[at].value = static_cast<Value &&>(value);
        return;
    }
    members_.push_back(Member{static_cast<Text &&>(key), static_cast<Value &&>(value)});
    // Rotate the new member into place; members are relocatable, so a
    // byte-wise rotation moves them without allocating.
    uint64_t last = members_.size() - 1;
    if (at != last) {
        alignas(Member) unsigned char held[sizeof(Member)];
        Member *base = members_.data();
        std::memcpy(held, static_cast<const void *>(base + last), sizeof(Member));
        std::memmove(static_cast<void *>(base + at + 1), static_cast<const void *>(base + at),
                     (last - at) * sizeof(Member));
        std::memcpy(static_cast<void *>(base + at), held, sizeof(Member));
    }
}

const Value *Object::find(std::string_view key) const {
    uint64_t at = lower_bound(members_, key);
    if (at < members_.size() && compare_keys(view(members_[at].key), key) == 0)
        return &members_[at].value;
    return nullptr;
}

}  // namespace velk::json
