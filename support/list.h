// List<T>: the module's growable list, laid out like the boundary triple
// (capacity, address, length) and with an exact storage behaviour, since the
// memory counters see every request:
//   - an empty list owns nothing and its address is alignof(T);
//   - a list that must grow takes room for max(2 * room, room + 1, 4)
//     elements, by reallocation when it already has storage;
//   - a request of 0 bytes obtains nothing.
// Elements are moved by reallocation, so T must be trivially relocatable
// (every type the module stores is: scalars, List, and records of them).
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "failure.h"
#include "memory.h"

namespace velk {

// Room for max(2 * room, room + 1, 4) elements: what a full list of `room`
// grows to. The capacity-overflow failure when that exceeds 64 bits.
inline uint64_t grown_room(uint64_t room) {
    uint64_t doubled = room > UINT64_MAX / 2 ? UINT64_MAX : 2 * room;
    uint64_t grown = doubled > 4 ? doubled : 4;
    if (grown <= room) raise_failure("capacity overflow");
    return grown;
}

template <class T>
class List {
public:
    List() = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    List(List &&other) noexcept
        : capacity_(other.capacity_), data_(other.data_), length_(other.length_) {
        other.forget();
    }
    List &operator=(List &&other) noexcept {
        if (this != &other) {
            destroy();
            capacity_ = other.capacity_;
            data_ = other.data_;
            length_ = other.length_;
            other.forget();
        }
        return *this;
    }
    ~List() { destroy(); }

    // An empty list with room for exactly `room` elements.
    static List with_capacity(uint64_t room) {
        List list;
        list.reserve_exact(room);
        return list;
    }

    // `count` zero elements, from zero-filled storage.
    static List zeroed(uint64_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        List list;
        if (count != 0) {
            size_t bytes = request_bytes(count, sizeof(T), alignof(T));
            list.data_ = static_cast<T *>(obtain_zeroed(bytes, alignof(T)));
            list.capacity_ = count;
            list.length_ = count;
        }
        return list;
    }

    // A copy with room for exactly its length.
    static List copy_of(const T *items, uint64_t count) {
        static_assert(std::is_trivially_copyable_v<T>);
        List list = with_capacity(count);
        if (count != 0) std::memcpy(list.data_, items, count * sizeof(T));
        list.length_ = count;
        return list;
    }

    uint64_t size() const { return length_; }
    uint64_t capacity() const { return capacity_; }
    bool empty() const { return length_ == 0; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    T *begin() { return data_; }
    T *end() { return data_ + length_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + length_; }

    // Unchecked: callers index within the length by construction.
    T &operator[](uint64_t i) { return data_[i]; }
    const T &operator[](uint64_t i) const { return data_[i]; }

    // Checked: the index-out-of-range failure for i >= length.
    T &at(uint64_t i, VELK_HERE_DEFAULTS) {
        check_index(i, length_, file, line, column);
        return data_[i];
    }
    const T &at(uint64_t i, VELK_HERE_DEFAULTS) const {
        check_index(i, length_, file, line, column);
        return data_[i];
    }

    void push_back(T value) {
        if (length_ == capacity_) grow();
        new (data_ + length_) T(std::move(value));
        ++length_;
    }

    void pop_back() {
        --length_;
        data_[length_].~T();
    }

    // Drops every element and keeps the storage.
    void clear() {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint64_t i = 0; i < length_; ++i) data_[i].~T();
        length_ = 0;
    }

    void truncate(uint64_t new_length) {
        while (length_ > new_length) pop_back();
    }

    // Grows, by the growth rule, until `room` elements fit.
    void reserve(uint64_t room) {
        while (capacity_ < room) grow();
    }

private:
    void reserve_exact(uint64_t room) {
        if (room == 0) return;
        size_t bytes = request_bytes(room, sizeof(T), alignof(T));
        data_ = static_cast<T *>(obtain(bytes, alignof(T)));
        capacity_ = room;
    }

    void grow() {
        uint64_t room = grown_room(capacity_);
        size_t bytes = request_bytes(room, sizeof(T), alignof(T));
        if (capacity_ == 0)
            data_ = static_cast<T *>(obtain(bytes, alignof(T)));
        else
            data_ = static_cast<T *>(regrow(data_, capacity_ * sizeof(T), alignof(T), bytes));
        capacity_ = room;
    }

    void destroy() {
        clear();
        if (capacity_ != 0) release(data_, capacity_ * sizeof(T), alignof(T));
        forget();
    }

    void forget() {
        capacity_ = 0;
        data_ = dangling();
        length_ = 0;
    }

    static T *dangling() { return reinterpret_cast<T *>(alignof(T)); }

    uint64_t capacity_ = 0;
    T *data_ = dangling();
    uint64_t length_ = 0;
};

}  // namespace velk
