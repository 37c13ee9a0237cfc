// The DIMACS reader fed in pieces, and a challenge file read as a stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/formats/challenge_file.h"
#include "host/formats/dimacs_reader.h"

namespace velk::host {
namespace {

// The challenge, or the message, that a reader fed `text` in pieces of
// `piece` bytes gives.
std::string read_in_pieces(const std::string &text, size_t piece) {
    DimacsReader reader("x.cnf");
    try {
        for (size_t at = 0; at < text.size(); at += piece)
            reader.read(std::string_view(text).substr(at, piece));
        ChallengeValue value = reader.finish();
        std::string shown =
            std::to_string(value.num_variables) + " " + std::to_string(value.seed[31]) + ":";
        for (ClauseList::Clause clause : value.clauses) {
            for (int32_t literal : clause) shown += " " + std::to_string(literal);
            shown += " |";
        }
        return shown;
    } catch (const std::invalid_argument &error) {
        return error.what();
    }
}

// Every cut of a piece boundary — inside a word, a comment, the header, a
// run of blanks, a CRLF — gives what the whole text gives, challenge or
// message alike.
TEST(DimacsReader, PiecesCutAnywhereReadAsTheWholeText) {
    std::string seed = "c seed " + std::string(62, '0') + "2a";
    std::vector<std::string> texts = {
        seed + "\np cnf 4 4\n1 -2 3 0\n-4 0\n0\n2 4 0\n",
        "c made by hand\r\n" + seed + "\r\n\r\np\tcnf 4  4\r\n 1 -2 3 0\r\nc x\r\n-4 0\t0\r\n2 4 0",
        "p cnf 4 4\n" + seed + "\n1 -2 3 0 -4 0 0 2 4 0",
        "p cnf 2 1\n1 -0000000000000000000000000000002 0\n%\n0 0 junk\n",
        "p cnf 3 1\n1 2 3",
        "p cnf 3 1\n1 2 3 0 4 0\n",
        "p cnf 3 1\n1 two 0\n",
        "1 2 0\np cnf 3 1\n",
        "p cnf 3 1\np cnf 3 1\n",
        "p cnf 300000000000000000000 1\n",
        "  \n\t\r\n",
        "c only a comment",
        "p cnf 3 2\n1 0\n",
        "p cnf 3 1\n-3 99999999999999999999 0\n",
        seed + "\n" + seed + "\np cnf 1 0\n",
        "c seed " + std::string(64, '0') + "1\np cnf 1 0\n",
    };
    for (const std::string &text : texts) {
        std::string whole = read_in_pieces(text, text.size() + 1);
        for (size_t piece = 1; piece <= text.size(); ++piece)
            ASSERT_EQ(read_in_pieces(text, piece), whole) << text << " in pieces of " << piece;
    }
}

// A fault after lines of clauses names its own line, whichever way the
// lines before it began (a literal, a sign, a blank, a comment).
TEST(DimacsReader, AFaultNamesItsLineAfterLinesOfClauses) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"p cnf 3 3\n1 2 0\n-1 3 0\n3 x 0\n", "x.cnf line 4: 'x' is neither"},
        {"p cnf 3 3\n1 2 0\n -1 3 0\nc note\n3 9 0\n", "x.cnf line 5: the literal 9 names"},
        {"p cnf 3 1\n1 2 0\n-1\n3 0\n", "x.cnf line 3: more clauses than the 1"},
    };
    for (const Case &c : cases) {
        std::string whole = read_in_pieces(c.text, std::string(c.text).size() + 1);
        EXPECT_EQ(whole.rfind(c.message, 0), 0u) << whole;
    }
}

// A pipe whose writer is still writing: a clause before the header is
// reported from the first line, without waiting for the rest.
TEST(ChallengeFile, AFaultIsReportedBeforeTheRestOfTheStreamComes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string first = "1 2 3 0\n";
    ASSERT_EQ(write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
    std::string path = "/dev/fd/" + std::to_string(fds[0]);
    auto reading = std::async(std::launch::async, [&] {
        try {
            read_challenge_file(path);
            return std::string("accepted");
        } catch (const std::exception &error) {
            return std::string(error.what());
        }
    });
    bool early = reading.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // The writer ends now, so that a reader that waits for the end ends too.
    close(fds[1]);
    std::string message = reading.get();
    close(fds[0]);
    EXPECT_TRUE(early) << "the reader waited for the stream's end";
    EXPECT_NE(message.find("line 1: a clause comes before the 'p cnf' header"), std::string::npos)
        << message;
}

}  // namespace
}  // namespace velk::host
