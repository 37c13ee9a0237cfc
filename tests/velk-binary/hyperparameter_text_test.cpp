/*
 * Exercises the JSON object reader through its results: text goes into read_object, and the tests
 * inspect the filled Object, by iteration for key order and by find for lookups, or the ReadError
 * when reading fails. The ordering test derives both the input text and a std::map from one key
 * sequence, so the map is the reference for sorting and for repeated keys. The error test runs a
 * table of malformed texts with the expected message and position.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/json/json_reader.h"

namespace velk::json {
namespace {

TEST(JsonReaderTest, LastOccurrenceOfAKeyWinsAndKeysAreInByteOrder) {
    Object map;
    ReadError error;
    ASSERT_TRUE(read_object(" \t{\"b\": 1, \"a\": 1, \"\xc3\xa9\": 3, \"B\": 0, \"a\": 2}\r\n", map,
                            error));
    std::string keys;
    for (const Member &member : map) keys += std::string(view(member.key)) + ",";
    // Keys compare as unsigned bytes: B is 0x42, a is 0x61, b is 0x62, and the last key starts
    // with 0xc3. A signed comparison would put that key first.
    EXPECT_EQ(keys, "B,a,b,\xc3\xa9,");
    const Value *a = map.find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind(), Kind::Number);
    EXPECT_EQ(a->text(), "2");
}

TEST(JsonReaderTest, ValuesKeepTheirKindsAndContents) {
    Object map;
    ReadError error;
    ASSERT_TRUE(
        read_object(R"({"s": "a\"\\\/\n\u00e9\ud83d\ude00", "x": -0.5e+3, "l": [true, null, {}]})",
                    map, error));
    EXPECT_EQ(map.find("s")->text(), "a\"\\/\n\xc3\xa9\xf0\x9f\x98\x80");
    // A number keeps its spelling, exponent sign included.
    EXPECT_EQ(map.find("x")->text(), "-0.5e+3");
    const auto &items = map.find("l")->as_array();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].as_boolean());
    EXPECT_EQ(items[1].kind(), Kind::Null);
    EXPECT_EQ(items[2].kind(), Kind::Object);
}

// Key orders that take each way through the ordering: already in order,
// few keys out of order (sorted in place), many (merged), with repeats.
struct OrderCase {
    const char *name;
    std::vector<uint32_t> keys;  // in reading order; member i has the value i
};

std::vector<uint32_t> key_sequence(uint32_t count, uint32_t (*key_at)(uint32_t, uint32_t)) {
    std::vector<uint32_t> keys;
    for (uint32_t i = 0; i < count; ++i) keys.push_back(key_at(i, count));
    return keys;
}

TEST(JsonReaderTest, MembersInAnyOrderComeOutInByteOrderWithTheLastValueOfEachKey) {
    auto ascending = [](uint32_t i, uint32_t) { return i; };
    auto descending = [](uint32_t i, uint32_t n) { return n - 1 - i; };
    // Each key three times over, interleaved, descending runs among them.
    auto repeated = [](uint32_t i, uint32_t n) { return (n - i) * 7919 % (n / 3); };
    // 1009 is prime and does not divide 7919, so this visits each key below n once: 0, 856, 703
    // and so on.
    auto scattered = [](uint32_t i, uint32_t n) { return i * 7919 % n; };
    const OrderCase cases[] = {
        {"ascending", key_sequence(1000, ascending)},
        {"descending few", key_sequence(9, descending)},
        {"descending many", key_sequence(1000, descending)},
        {"repeated few", {3, 1, 3, 2, 1, 3}},
        {"repeated many", key_sequence(3000, repeated)},
        {"scattered", key_sequence(1009, scattered)},
        {"one key repeated", std::vector<uint32_t>(40, 5)},
    };
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "{";
        std::map<std::string, std::string> expected;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // Decimal keys of varying length: byte order is not numeric order.
            std::string key = std::to_string(c.keys[i]);
            text += (i == 0 ? "\"" : ", \"") + key + "\": " + std::to_string(i);
            // Assignment overwrites, so the last position of a repeated key stays. For 3, 1, 3, 2,
            // 1, 3 the map ends as 1 to 4, 2 to 3 and 3 to 5.
            expected[key] = std::to_string(i);
        }
        text += "}";

        Object map;
        ReadError error;
        ASSERT_TRUE(read_object(text, map, error)) << error.description;
        using Members = std::vector<std::pair<std::string, std::string>>;
        Members members;
        for (const Member &member : map)
            members.emplace_back(view(member.key), member.value.text());
        // Comparing whole sequences catches a wrong order and a leftover duplicate, which the
        // lookups below could miss.
        EXPECT_EQ(members, Members(expected.begin(), expected.end()));
        for (const auto &[key, value] : expected) {
            const Value *found = map.find(key);
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(found->text(), value) << key;
        }
    }
}

struct ErrorCase {
    const char *text;
    const char *description;
    uint64_t line;
    uint64_t column;
};

TEST(JsonReaderTest, ErrorsNameWhatWentWrongAndWhere) {
    // Lines and columns count from 1, and the column is where reading could not go on. In the 01
    // case the 0 is already a complete number, so the 1 in column 8 is reported as a missing
    // separator; the lone surrogate is reported just past its escape, in column 14.
    const ErrorCase cases[] = {
        {"", "end of input where a value was expected", 1, 1},
        {"  \n [1]", "the value is not an object (an object was expected)", 2, 2},
        {"{}\n x", "trailing characters after the object", 2, 2},
        {"{\"a\": 1,}", "trailing comma in an object", 1, 9},
        {"{\"a\": [1,]}", "trailing comma in an array", 1, 10},
        {"{\"a\" 1}", "expected ':' after an object key", 1, 6},
        {"{1: 2}", "an object key must be a string", 1, 2},
        {"{\"a\": 01}", "expected ',' or '}' in an object", 1, 8},
        {"{\"a\": tru}", "expected a value", 1, 7},
        {"{\"a\": \"\\x\"}", "invalid escape in a string", 1, 9},
        {"{\"a\": \"\\ud800\"}", "unpaired surrogate in a unicode escape", 1, 14},
        {"{\"a\": \"\xc0\xaf\"}", "invalid UTF-8 in a string", 1, 8},
        {"{\"a\": \"\t\"}", "control character in a string", 1, 8},
        {"{\"a\": -}", "invalid number", 1, 8},
    };
    for (const ErrorCase &c : cases) {
        Object map;
        ReadError error;
        EXPECT_FALSE(read_object(c.text, map, error)) << c.text;
        EXPECT_STREQ(error.description, c.description) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
    }
}

}  // namespace
}  // namespace velk::json
