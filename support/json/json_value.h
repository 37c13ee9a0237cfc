// JSON values with text keys, stored through the module's List so that every
// byte comes from the allocation entry points.
//
// An Object, once read, keeps its members in ascending byte order of the
// keys, each key once. Numbers keep their exact source text: nothing in the module computes
// with them, and the text loses nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "support/list.h"

namespace velk::json {

using Text = List<char>;

inline std::string_view view(const Text &text) { return {text.data(), text.size()}; }

class Value;
struct Member;

class Object {
public:
    // Adds a member in reading order. Until order_by_key, the members are
    // in that order and may repeat keys.
    void append(Text key, Value value);
    // Sorts the members into ascending byte order of the keys, keeping of
    // each key the member appended last: O(k log k) for k members, and no
    // scratch storage when they are already in order or few.
    void order_by_key();
    // The value for `key`, or null when absent.
    const Value *find(std::string_view key) const;
    uint64_t size() const { return members_.size(); }
    const Member *begin() const { return members_.begin(); }
    const Member *end() const { return members_.end(); }

private:
    List<Member> members_;
};

enum class Kind : uint8_t { Null, Boolean, Number, String, Array, Object };

// Unused parts stay empty lists, which own no storage.
class Value {
public:
    Value() = default;

    static Value boolean(bool b) {
        Value v;
        v.kind_ = Kind::Boolean;
        v.boolean_ = b;
        return v;
    }
    static Value number(Text lexeme) {
        return with_text(Kind::Number, static_cast<Text &&>(lexeme));
    }
    static Value string(Text text) { return with_text(Kind::String, static_cast<Text &&>(text)); }
    static Value array(List<Value> items) {
        Value v;
        v.kind_ = Kind::Array;
        v.array_ = static_cast<List<Value> &&>(items);
        return v;
    }
    static Value object(Object members) {
        Value v;
        v.kind_ = Kind::Object;
        v.object_ = static_cast<Object &&>(members);
        return v;
    }

    Kind kind() const { return kind_; }
    bool as_boolean() const { return boolean_; }
    // The number's source text, or the string's decoded contents.
    std::string_view text() const { return view(text_); }
    const List<Value> &as_array() const { return array_; }
    const Object &as_object() const { return object_; }

private:
    static Value with_text(Kind kind, Text text) {
        Value v;
        v.kind_ = kind;
        v.text_ = static_cast<Text &&>(text);
        return v;
    }

    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    Text text_;
    List<Value> array_;
    Object object_;
};

struct Member {
    Text key;
    Value value;
};

}  // namespace velk::json
