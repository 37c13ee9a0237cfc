// A result file opened to resume its campaign: what it keeps, what it cuts
// off, and which files it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "host/campaigns/result_lines_fixture.h"
#include "host/campaigns/resume_file.h"
#include "host/run_velk.h"

namespace velk::host {
namespace {

using testing::campaign_identity;
using testing::PairEnd;
using testing::result_line_text;

std::string read_whole(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const PairEnd kFirst{"sets/a.cnf", 0, SolveStatus::Satisfied, 100, 0.1};
const PairEnd kSecond{"sets/a.cnf", 1, SolveStatus::Timeout, 5000, 10.0};
const PairEnd kThird{"sets/b.cnf", 0, SolveStatus::Satisfied, 300, 0.3};

// However the file ends, resuming keeps its whole lines, cuts off a last
// line cut short (its pair is solved again), and appends on a line of its
// own.
TEST(ResumeFile, KeepsWholeLinesCutsALastLineCutShortAndAppendsOnItsOwnLine) {
    const std::string whole = result_line_text(kFirst) + "\n" + result_line_text(kSecond) + "\n";
    const std::string third = result_line_text(kThird);
    struct Case {
        const char *name;
        std::string last;
        // Lines kept, and the line number of the one cut off (0: none).
        uint64_t kept;
        uint64_t dropped;
    };
    const Case cases[] = {
        {"ends with its line break", "", 2, 0},
        {"last line cut mid-object", third.substr(0, third.size() / 2), 2, 3},
        {"last line cut after its first byte", "{", 2, 3},
        {"last line whole but for its line break", third, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDirectory scratch;
        std::string path = scratch.write("results.jsonl", whole + c.last);
        {
            ResumeFile file(path, campaign_identity());
            EXPECT_EQ(file.lines_kept(), c.kept);
            EXPECT_EQ(file.dropped_line(), c.dropped);
            EXPECT_EQ(file.done().size(), c.kept);
            EXPECT_EQ(file.done().count(result_pair_key(nlohmann::json::parse(third), "t")),
                      c.kept == 3 ? 1u : 0u);
            EXPECT_EQ(file.earlier_figures().size(), c.kept);
            if (c.kept == 2) file.append(third);
        }
        EXPECT_EQ(read_whole(path), whole + third + "\n");
    }
}

TEST(ResumeFile, RefusesALineOfAnotherCampaignOrASecondLineForAPair) {
    CampaignIdentity other_timeout = campaign_identity();
    other_timeout.timeout_seconds = 20;
    struct Case {
        const char *name;
        std::string content;
        // Words of the refusal.
        const char *words;
    };
    const Case cases[] = {
        {"another time limit",
         result_line_text(kFirst) + "\n" + result_line_text(kSecond, other_timeout) + "\n",
         "line 2 is of another campaign: its timeout is 20"},
        {"one pair twice", result_line_text(kFirst) + "\n" + result_line_text(kFirst) + "\n",
         "line 1 and line 2 are both about the pair (sets/a.cnf, seed "},
        {"not a result line", result_line_text(kFirst) + "\n[1, 2]\n", "line 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::ScratchDirectory scratch;
        std::string path = scratch.write("results.jsonl", c.content);
        try {
            ResumeFile file(path, campaign_identity());
            ADD_FAILURE() << "resumed";
        } catch (const std::invalid_argument &error) {
            EXPECT_NE(std::string(error.what()).find(c.words), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
        // A file refused is left as it was.
        EXPECT_EQ(read_whole(path), c.content);
    }
}

}  // namespace
}  // namespace velk::host
