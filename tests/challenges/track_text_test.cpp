// The Track text form: accepted texts, every kind of rejection, round trip.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "host/formats/track_text.h"

namespace {

using velk::host::format_track;
using velk::host::parse_track;
using velk::host::Track;

TEST(TrackText, ParsesEitherKeyOrder) {
    struct Case {
        const char *text;
        uint64_t num_variables;
        uint32_t ratio;
    };
    // Either order gives the same track, and leading zeros are harmless: 007 is 7, not octal. The
    // last row holds the largest value of each field, 2^64 - 1 and 2^32 - 1, which must come
    // through without overflow.
    const Case cases[] = {
        {"num_variables=1000,clause_ratio_permille=4267", 1000, 4267},
        {"clause_ratio_permille=4267,num_variables=1000", 1000, 4267},
        {"num_variables=007,clause_ratio_permille=0", 7, 0},
        {"num_variables=18446744073709551615,clause_ratio_permille=4294967295", UINT64_MAX,
         UINT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Track track = parse_track(c.text);
        EXPECT_EQ(track.num_variables, c.num_variables);
        EXPECT_EQ(track.clause_ratio_permille, c.ratio);
    }
}

TEST(TrackText, RejectsWithAMessageNamingTheFault) {
    struct Case {
        const char *text;
        const char *message;
    };
    // Pairs are counted from 1, and the text is split at each comma, so an empty text is one empty
    // pair and a trailing comma adds an empty third. A repeated key is refused even when both
    // values agree, as in the last row.
    const Case cases[] = {
        {"", "track text \"\": pair 1 is empty."},
        {"num_variables=5,,clause_ratio_permille=1",
         "track text \"num_variables=5,,clause_ratio_permille=1\": pair 2 is empty."},
        {"num_variables=5,clause_ratio_permille=1,",
         "track text \"num_variables=5,clause_ratio_permille=1,\": pair 3 is empty."},
        {"num_variables=5,clause_ratio_permille",
         "track text \"num_variables=5,clause_ratio_permille\": the pair "
         "\"clause_ratio_permille\" has no '='."},
        {"num_variables=5,ratio=4267",
         "track text \"num_variables=5,ratio=4267\": the pair \"ratio=4267\" has the unknown "
         "key \"ratio\" (the keys are num_variables and clause_ratio_permille)."},
        {"num_variables=5",
         "track text \"num_variables=5\": the key clause_ratio_permille is "
         "missing."},
        {"clause_ratio_permille=5",
         "track text \"clause_ratio_permille=5\": the key "
         "num_variables is missing."},
        {"num_variables=5,num_variables=6,clause_ratio_permille=1",
         "track text \"num_variables=5,num_variables=6,clause_ratio_permille=1\": the key "
         "num_variables is given twice."},
        {"num_variables=5,clause_ratio_permille=1,clause_ratio_permille=1",
         "track text \"num_variables=5,clause_ratio_permille=1,clause_ratio_permille=1\": the "
         "key clause_ratio_permille is given twice."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_track(c.text);
            // Records the failure without leaving the loop, so the remaining texts are still
            // tried.
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(TrackText, RejectsValuesThatAreNotNumbersInRange) {
    // Signs, spaces, exponents and hexadecimal prefixes are refused, though common library parsers
    // take several of them. 18446744073709551616 is 2^64 and 4294967296 is 2^32, each one past its
    // field's maximum; cut to the field's width, both would quietly become 0.
    const char *cases[] = {
        "num_variables=,clause_ratio_permille=1",
        "num_variables=-1,clause_ratio_permille=1",
        "num_variables=+1,clause_ratio_permille=1",
        "num_variables= 1,clause_ratio_permille=1",
        "num_variables=1e3,clause_ratio_permille=1",
        "num_variables=0x10,clause_ratio_permille=1",
        "num_variables=18446744073709551616,clause_ratio_permille=1",
        "num_variables=99999999999999999999,clause_ratio_permille=1",
        "num_variables=1,clause_ratio_permille=4294967296",
    };
    for (const char *text : cases) {
        SCOPED_TRACE(text);
        try {
            parse_track(text);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument &error) {
            std::string message = error.what();
            // Compares just the part of the message shared by both keys; what follows "0.." is
            // left open.
            EXPECT_NE(message.find("is not a decimal number in 0.."), std::string::npos) << message;
        }
    }
}

TEST(TrackText, FormatsWhatItParses) {
    // The smallest and largest values of both fields. The text form accepts more than the
    // generator does: 0 variables can be written and read here, while generate_challenge refuses
    // them.
    const Track tracks[] = {{0, 0}, {1000, 4267}, {UINT64_MAX, UINT32_MAX}};
    for (const Track &track : tracks) {
        std::string text = format_track(track);
        Track back = parse_track(text);
        EXPECT_EQ(back.num_variables, track.num_variables) << text;
        EXPECT_EQ(back.clause_ratio_permille, track.clause_ratio_permille) << text;
    }
    // The round trip alone cannot fix the order of the keys, since parse_track takes either, so
    // the exact text is checked once.
    EXPECT_EQ(format_track({1000, 4267}), "num_variables=1000,clause_ratio_permille=4267");
}

}  // namespace
