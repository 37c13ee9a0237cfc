// Seeds as users type them and as result lines record them, both ways:
// numbers little-endian after a prefix, 64 hex digits, and from a seed back
// to its number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"

namespace velk::host {
namespace {

TEST(SeedText, SeedNumbersFillTheBytesAfterThePrefixLittleEndian) {
    Seed plain = seed_for_number(0x0102030405060708, {});
    EXPECT_EQ(seed_hex(plain), "0807060504030201" + std::string(48, '0'));

    std::vector<uint8_t> prefix = parse_seed_prefix("FFee");
    EXPECT_EQ(prefix, (std::vector<uint8_t>{0xff, 0xee}));
    EXPECT_EQ(seed_hex(seed_for_number(0x0a0b, prefix)), "ffee0b0a" + std::string(56, '0'));
    EXPECT_THROW(seed_for_number(256, std::vector<uint8_t>(31, 1)), InputError);
    for (const char *bad : {"abc", "0g"}) EXPECT_THROW(parse_seed_prefix(bad), InputError) << bad;
    EXPECT_THROW(parse_seed_prefix(std::string(66, '0')), InputError);
}

TEST(SeedText, ASeedIsANumberOrSixtyFourHexDigits) {
    EXPECT_EQ(parse_seed_argument("3"), seed_for_number(3, {}));
    EXPECT_EQ(parse_seed_argument("18446744073709551615"), seed_for_number(UINT64_MAX, {}));
    std::string hex = "01" + std::string(62, '0');
    EXPECT_EQ(parse_seed_argument(hex), seed_for_number(1, {}));
    EXPECT_EQ(parse_seed_argument(hex), parse_seed_hex(hex));
    for (const char *bad : {"", "-1", "18446744073709551616", "0x10", "1 ", "seven"})
        EXPECT_THROW(parse_seed_argument(bad), InputError) << bad;
}

// seed_number_of undoes seed_for_number, and knows a seed of another
// prefix, or one beyond a 64-bit number, for what it is.
TEST(SeedText, FromASeedBackToItsNumber) {
    std::vector<uint8_t> prefix = {0xab, 0xcd};
    for (uint64_t number : {uint64_t{0}, uint64_t{1}, uint64_t{0x0a0b}, UINT64_MAX}) {
        EXPECT_EQ(seed_number_of(seed_for_number(number, {}), {}), number);
        EXPECT_EQ(seed_number_of(seed_for_number(number, prefix), prefix), number);
    }
    EXPECT_EQ(seed_number_of(seed_for_number(7, prefix), {0xab, 0xce}), std::nullopt);
    EXPECT_EQ(seed_number_of(seed_for_number(7, {}), prefix), std::nullopt);
    Seed beyond = seed_for_number(1, {});
    beyond[8] = 1;
    EXPECT_EQ(seed_number_of(beyond, {}), std::nullopt);
    // A 30-byte prefix leaves two bytes.
    std::vector<uint8_t> long_prefix(30, 0x11);
    EXPECT_EQ(seed_number_of(seed_for_number(0xffff, long_prefix), long_prefix), 0xffffu);
}

}  // namespace
}  // namespace velk::host
