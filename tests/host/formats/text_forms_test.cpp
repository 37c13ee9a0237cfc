// The Solution text form and the DIMACS reader of the host library.
#include <gtest/gtest.h>

#include <random>

#include "host/formats/content_hash.h"
#include "host/formats/dimacs_reader.h"
#include "host/formats/input_error.h"
#include "host/formats/seed_text.h"
#include "host/formats/solution_text.h"

namespace velk::host {
namespace {

TEST(SolutionText, RoundTripsAssignmentsOfAnySize) {
    // The fixed seed gives the same assignments in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Size 0 belongs here: an assignment without variables still has a text, since the length is
    // written in any case, whereas an empty text is refused below.
    for (size_t n : {0, 1, 2, 3, 7, 64, 1000, 100000}) {
        std::vector<uint8_t> values(n);
        for (uint8_t &value : values) value = random() & 1;
        std::string text = format_solution_text(values);
        EXPECT_EQ(text.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        // Padding with '=' fills the last group of four characters, and the parser insists on it.
        EXPECT_EQ(text.size() % 4, 0u);
        EXPECT_EQ(parse_solution_text(text, "t"), values) << n;
        EXPECT_EQ(parse_solution_text("  " + text + "\r\n", "t"), values) << "whitespace around";
    }
}

// Written by hand from the layout, so that the form stays what docs/formats.md
// documents: zlib of (03 00 00 00 00 00 00 00 01 00 01), then Base64.
TEST(SolutionText, ReadsTheDocumentedLayout) {
    // The first eight bytes are the length 3, lowest byte first. One byte for each variable
    // follows: 1, 0, 1.
    EXPECT_EQ(parse_solution_text("eNpjZoAARgZGAAAwAAY=", "t"), (std::vector<uint8_t>{1, 0, 1}));
}

TEST(SolutionText, RejectsGarbageNamingBase64CompressionAndTheBinaryForm) {
    struct Case {
        const char *name;
        std::string text;
        const char *detail;
    };
    // The cases go inwards through the layers: Base64, then zlib, then the binary form. Positions
    // in the text count from 0, so the '*' is at 4, while variables count from 1. In the last
    // three, the binary has 3 bytes where the length alone needs 8, announces 2 variables but
    // carries one value byte, and holds a value of 2.
    std::vector<Case> cases = {
        {"empty", "", "the text is empty"},
        {"outside the alphabet", "eNpj*oAA", "position 4 is outside the Base64 alphabet"},
        {"length", "eNpjZoA", "not a multiple of 4"},
        {"padding inside", "eN=jZoAA", "padding '=' appears before the end"},
        {"not zlib", "aGVsbG8gd29ybGQ=", "the zlib stream is damaged"},
        {"truncated zlib", "eNpjZoAARgZG", "the zlib stream is truncated"},
        {"bytes after the zlib stream",
         "eNpjZoAARgZGAAAwAAZ4eA==", "bytes follow the end of the zlib stream"},
        // zlib streams of: 02 00 00; 02 00*7 01; 01 00*7 02.
        {"binary shorter than its length", "eNpjYmAAAAAJAAM=", "shorter than its 8-byte length"},
        {"binary length that disagrees", "eNpjYoAARgAAHAAE", "announces 2 variables but holds 1"},
        {"value neither 0 nor 1", "eNpjZIAAJgAAFAAE", "the value of variable 1 is 2"},
    };
    for (const Case &c : cases) {
        try {
            parse_solution_text(c.text, "sol.txt");
            // Reached only when the parser returns normally. The remaining cases still run.
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::invalid_argument &error) {
            std::string message = error.what();
            // rfind with position 0 can match only at the start, so the message has to open with
            // the given name and the expected form. The detail checked next may stand anywhere.
            EXPECT_EQ(
                message.rfind(
                    "sol.txt: expected a Base64 string of a zlib-compressed binary Solution (", 0),
                0u)
                << message;
            EXPECT_NE(message.find(c.detail), std::string::npos) << c.name << ": " << message;
        }
    }
}

// Layouts a DIMACS file may take, all read as the same challenge.
TEST(DimacsReader, AcceptsTheUsualLayouts) {
    ChallengeValue expected;
    expected.seed = parse_seed_hex(std::string(62, '0') + "2a");
    expected.num_variables = 4;
    // The empty third clause is written as a 0 with no literals before it.
    expected.clauses = {{1, -2, 3}, {-4}, {}, {2, 4}};
    std::string seed_line = "c seed " + std::string(62, '0') + "2a\n";
    struct Case {
        const char *name;
        std::string text;
    };
    // A 0 ends a clause and a newline does not: '1 -2', '3 0 -4', '0 0 2', '4 0' on four lines
    // read as 1 -2 3, then -4, then the empty clause, then 2 4. In the SATLIB ending, the 0 after
    // '%' must not be read, or it would be a fifth clause where the header announces 4.
    std::vector<Case> cases = {
        {"one clause per line", seed_line + "p cnf 4 4\n1 -2 3 0\n-4 0\n0\n2 4 0\n"},
        {"clauses across lines", seed_line + "p cnf 4 4\n1 -2\n3 0 -4\n0 0 2\n4 0\n"},
        {"CRLF, tabs, blank lines and comments",
         "c made by hand\r\n" + seed_line +
             "\r\np\tcnf 4  4\r\n 1 -2 3 0\r\nc between\r\n-4 0\t0\r\n2 4 0\r\n"},
        {"seed line after the header", "p cnf 4 4\n" + seed_line + "1 -2 3 0 -4 0 0 2 4 0"},
        {"SATLIB ending", seed_line + "p cnf 4 4\n1 -2 3 0\n-4 0\n0\n2 4 0\n%\n0\n\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(parse_dimacs(c.text, "x.cnf"), expected) << c.name;
}

// The published test vectors of SHA-256, and a file read in pieces giving
// the digest of its whole content.
TEST(ContentHash, Sha256OfBytesAndOfAFile) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    std::string content(200000, 'x');
    // Every seventh byte takes the low eight bits of its index, so the content is not one repeated
    // character, and pieces lost or swapped while reading are more likely to change the digest.
    for (size_t i = 0; i < content.size(); i += 7) content[i] = static_cast<char>(i);
    std::string path = ::testing::TempDir() + "velk-content-hash";
    {
        FILE *file = std::fopen(path.c_str(), "wb");
        // Stops the test here, because writing through a null FILE pointer is undefined.
        ASSERT_NE(file, nullptr);
        std::fwrite(content.data(), 1, content.size(), file);
        std::fclose(file);
    }
    EXPECT_EQ(file_sha256_hex(path), sha256_hex(content));
    std::remove(path.c_str());
    // The file has just been removed, so this checks that a missing file raises an error instead
    // of yielding the digest of empty content.
    EXPECT_THROW(file_sha256_hex(path), InputError);
}

}  // namespace
}  // namespace velk::host
