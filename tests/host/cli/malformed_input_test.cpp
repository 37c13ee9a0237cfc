// Bad input and bad arguments: one clear line on standard error naming the
// input and the fault, its input bytes escaped, exit status 1 (bad input),
// nothing on standard output.
#include <gtest/gtest.h>

#include "host/compressed_text.h"
#include "host/run_velk.h"

namespace velk::testing {
namespace {

// The content is a std::string because some cases hold NUL bytes, at which a plain C string would
// end. The expected words are matched as a substring, so a case can leave out the end of a
// message.
struct BadInput {
    const char *name;
    std::string content;
    // Words the message must hold (after the file's name).
    const char *expected;
};

// A JSON object nested `levels` deep, the outer one included.
std::string nested_text(int levels) {
    // For levels = 3 the loop runs twice and the result is {"k":{"k":{}}}. levels must be at least
    // 1: with 0 the count of closing braces would be -1, which as a size_t is far beyond what a
    // string can hold.
    std::string text;
    for (int i = 1; i < levels; ++i) text += "{\"k\":";
    text += "{}";
    text += std::string(static_cast<size_t>(levels - 1), '}');
    return text;
}

// Shared by the tests below for runs that must fail with a single message. The byte check at its
// end holds whether char is signed or not: 0xff is below 0x20 as a signed char and above 0x7e as
// an unsigned one, so it fails either way.
void expect_one_clear_error(const VelkRun &run, const std::string &expected,
                            const std::string &name, int exit_status = 1) {
    EXPECT_EQ(run.exit_status, exit_status) << name;
    EXPECT_EQ(run.out, "") << name;
    std::vector<std::string> err = lines(run.err);
    // A failed ASSERT returns from this helper only, so the caller's loop goes on to its next
    // case. It has to come before err[0] is read, which would be out of range for a run that said
    // nothing.
    ASSERT_EQ(err.size(), 1u) << name << ": " << run.err;
    EXPECT_NE(err[0].find(expected), std::string::npos) << name << ": " << err[0];
    // Input bytes come back escaped: nothing that could drive a terminal.
    for (char c : err[0])
        EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << name << ": byte " << int(c) << " in " << err[0];
}

TEST(VelkMalformedInput, EachKindOfBadChallengeFileNamesTheFileAndTheFault) {
    const std::string gzip_magic("\x1f\x8b", 2);
    // The length is spelled out because the sixth byte is NUL. Built from the literal alone, the
    // string would stop after five bytes and no longer be the xz signature.
    const std::string xz_magic("\xfd\x37\x7a\x58\x5a\x00", 6);
    // 64 zeros form a valid seed, so the JSON cases that use it are refused for the fault they are
    // named after and not for their seed.
    const std::string zeros(64, '0');
    const std::string dimacs = "p cnf 3 1\n1 -2 3 0\n";
    // Positions count from 1 and offsets from 0. The NUL case has 10 bytes of header line and then
    // '1' and a space, so its NUL is at offset 12. For a number out of range the column is that of
    // its last character: 1e999 fills columns 18 to 22 of its line. When num_variables follows the
    // clauses, the message carries no line or column. The ELF literal is split after \x7f because
    // the E would otherwise be read as a further hex digit of the escape.
    std::vector<BadInput> cases = {
        {"empty", "", "challenge: the file is empty"},
        {"no header", "c only a comment\n1 2 0\n",
         "line 2: a clause comes before the 'p cnf' header"},
        {"header without counts", "p cnf 3\n1 0\n",
         "line 1: the header must read 'p cnf VARIABLES CLAUSES'"},
        {"header of another format", "p dnf 3 1\n1 0\n", "line 1: the header must read"},
        {"negative variable count", "p cnf -3 1\n1 0\n", "line 1: the variable count '-3' is not"},
        {"second header", "p cnf 3 1\np cnf 3 1\n1 0\n", "line 2: a second 'p cnf' header"},
        {"literal beyond the variables", "p cnf 3 2\n1 2 0\nc\n-4 1 0\n",
         "line 4: the literal -4 names a variable beyond the 3 of the header"},
        {"variable count beyond the largest", "p cnf 4294967296 1\n4294967296 0\n",
         "line 1: the variable count 4294967296 is beyond the most a challenge may have, "
         "2147483646"},
        {"word that is no literal", "p cnf 3 1\n1 two 0\n",
         "line 2: 'two' is neither an integer literal"},
        {"fewer clauses than announced", "p cnf 3 3\n1 0\n2 0\n",
         "line 1: the header announces 3 clauses but the file holds 2"},
        {"more clauses than announced", "p cnf 3 1\n1 0\n2 0\n",
         "line 3: more clauses than the 1 the header announces"},
        {"unterminated last clause", "p cnf 3 1\n1 2\n",
         "line 2: the last clause is not ended by 0"},
        {"second seed line", "c seed " + zeros + "\nc seed " + zeros + "\np cnf 1 1\n1 0\n",
         "line 2: a second 'c seed' line (the first is line 1)"},
        {"terminal escape in a word", "p cnf 3 1\n1 \x1b[2Jred 0\n",
         "line 2: '\\x1b[2Jred' is neither an integer literal"},
        {"NUL byte", std::string("p cnf 3 1\n1 \0 0\n", 16),
         "challenge is not text (a NUL byte at offset 12)"},
        {"executable",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "challenge is an executable or library (ELF), not text"},
        {"zstd", std::string("\x28\xb5\x2f\xfd\0\0", 6), "challenge is zstd-compressed"},
        {"damaged gzip", gzip_magic + "not deflate data", "the gzip stream is damaged"},
        {"gzip followed by garbage", gzip_text(dimacs) + "garbage",
         "the gzip stream is damaged (incorrect header check)"},
        {"gzip followed by padding and garbage", gzip_text(dimacs) + std::string(8, '\0') + "x",
         "the gzip stream is damaged (bytes other than zero padding follow its end)"},
        {"truncated xz", xz_magic + "\x00\x04", "the xz stream is damaged"},
        {"damaged bzip2", "BZh91AY&SYgarbage", "the bzip2 stream is damaged"},
        {"truncated bzip2", bzip2_text(dimacs).substr(0, 20), "the bzip2 stream is damaged"},
        {"xz of zeros", xz_text(std::string(1 << 20, '\0')),
         "challenge: its xz content is not text (a NUL byte at offset 0)"},
        {"JSON that does not parse", "{\"seed\": ",
         "line 1, column 10: not valid JSON (syntax error while parsing value - unexpected end of "
         "input"},
        {"JSON with an unknown field",
         "{\"seed\": \"" + zeros + "\", \"num_variables\": 1, \"clauses\": [], \"x\": 1}",
         "unknown field 'x'"},
        // Caught by velk, not left to the module to refuse.
        {"JSON literal beyond the variables",
         "{\"seed\": \"" + std::string(64, '0') +
             "\", \"num_variables\": 3, \"clauses\": [[1, -2, 4]]}",
         "line 1, column 118: literal 3 of clause 1 (counting from 1), 4, names no variable of the "
         "3"},
        {"JSON literal zero",
         "{\"seed\": \"" + std::string(64, '0') +
             "\", \"num_variables\": 3, \"clauses\": [[1, 0, 3]]}",
         "literal 2 of clause 1 (counting from 1), 0, names no variable"},
        {"JSON with a repeated field",
         "{\"seed\": \"" + zeros + "\",\n\"clauses\": [],\n\"seed\": \"" + zeros + "\"}",
         "line 3, column 6: the field 'seed' appears twice"},
        {"JSON without a field", "{\"seed\": \"" + zeros + "\", \"clauses\": []}",
         "challenge: the field 'num_variables' is missing"},
        {"JSON number out of range",
         "{\"seed\": \"" + zeros + "\",\n\"num_variables\": 1e999,\n\"clauses\": []}",
         "line 2, column 22: not valid JSON (number overflow parsing '1e999')"},
        {"JSON literal beyond 32 bits",
         "{\"seed\": \"" + zeros +
             "\", \"num_variables\": 1,\n\"clauses\": [[1], [-1, 4294967296]]}",
         "line 2, column 32: literal 2 of clause 2 (counting from 1) is not a signed 32-bit"},
        {"JSON seed with a control character",
         "{\"seed\": \"\\u001b[2J\", \"num_variables\": 1, \"clauses\": []}",
         "field 'seed': seed '\\x1b[2J' is not 64 hexadecimal digits"},
        {"JSON literal beyond the variables given after the clauses",
         "{\"seed\": \"" + zeros + "\", \"clauses\": [[1, -2, 4]], \"num_variables\": 3}",
         "challenge: literal 3 of clause 1 (counting from 1), 4, names no variable of the 3"},
    };
    // Each case is written under the one name "challenge", with no extension. DIMACS, JSON and the
    // compressed forms therefore have to be told apart by their content, and the messages can be
    // matched with the file's name in front.
    ScratchDirectory scratch;
    for (const BadInput &c : cases) {
        std::string file = scratch.write("challenge", c.content);
        expect_one_clear_error(run_velk({"solve", file}), c.expected, c.name);
        // verify reads challenges the same way.
        std::string solution = scratch.write("solution", "v 1 0\n");
        expect_one_clear_error(run_velk({"verify", file, solution}), c.expected,
                               std::string("verify, ") + c.name);
    }
}

TEST(VelkMalformedInput, BadArgumentsGiveOneLineAndExitOne) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("ok.cnf", "p cnf 2 1\n1 2 0\n");
    std::string json =
        scratch.write("ok.json", "{\"seed\": \"" + std::string(64, '0') +
                                     "\", \"num_variables\": 2, \"clauses\": [[1, 2]]}");
    // The text is 10 + 4096 + 6 = 4112 bytes, while the run of spaces compresses to far less than
    // 1 KiB. A limit of 1K is thus exceeded by the decompressed text alone, not by the size of the
    // file.
    std::string gzip_cnf =
        scratch.write("big.cnf.gz", gzip_text("p cnf 2 1\n" + std::string(4096, ' ') + "1 2 0\n"));
    std::string results = scratch.write(
        "results.jsonl", "{\"instance\": \"c.cnf\", \"seed\": \"" + std::string(64, '0') +
                             "\", \"status\": \"unknown\", \"wall_seconds\": 1}\n"
                             "{\"status\": \"unknown\", \"wall_seconds\": 1e999}\n");
    // Each case is a whole command line with one thing wrong in it, and the expected words must
    // name that thing.
    struct Case {
        const char *name;
        std::vector<std::string> args;
        const char *expected;
    };
    // Several cases stand right at a boundary. A seed prefix of 62 digits leaves two hex digits,
    // so numbers up to 255 fit: 250 would pass, and the message names 300. The largest fuel is
    // 2^63 - 1. The bytes of the bad title would encode a surrogate, which UTF-8 forbids, and \xc3
    // in the bad label lacks its continuation byte. The misspelt --fule is followed by a bare
    // ok.cnf, not the scratch path, so the option must be refused before velk tries to open the
    // file.
    std::vector<Case> cases = {
        {"no challenge", {"solve"}, "no challenge given"},
        {"missing file", {"solve", scratch.file("absent.cnf")}, "cannot open"},
        {"file and track",
         {"solve", cnf, "--track", "num_variables=5,clause_ratio_permille=4000"},
         "not both"},
        {"file twice", {"solve", cnf, "--challenge", cnf}, "give the challenge file once"},
        {"seed neither a number nor hex",
         {"solve", cnf, "--seed", "abc"},
         "--seed: seed 'abc' is neither a seed number (decimal, below 2^64) nor 64 hexadecimal "
         "digits."},
        {"seed of 64 characters, not all hex",
         {"solve", cnf, "--seed", std::string(63, '0') + "g"},
         "is not 64 hexadecimal digits"},
        {"seed for a JSON challenge",
         {"solve", json, "--seed", std::string(64, '1')},
         "carries its own seed"},
        {"bad track", {"solve", "--track", "num_variables=5"}, "track text \"num_variables=5\""},
        {"fuel not a number", {"solve", cnf, "--fuel", "lots"}, "--fuel"},
        {"timeout not positive",
         {"solve", cnf, "--timeout", "0"},
         "--timeout: '0' is not a number of seconds above 0 and at most 3600000000"},
        {"timeout not a number", {"solve", cnf, "--timeout", "nan"}, "'nan' is not a number of"},
        {"fuel beyond 64 bits",
         {"solve", cnf, "--fuel", "99999999999999999999"},
         "--fuel: '99999999999999999999' is not a whole number from 0 to 9223372036854775807"},
        {"fuel without its value", {"solve", cnf, "--fuel"}, "--fuel needs a value (N)"},
        {"format of another name",
         {"generate", "--track", "num_variables=3,clause_ratio_permille=1000", "--format", "xml"},
         "--format: 'xml' is not one of json, dimacs"},
        {"fuel given twice",
         {"solve", cnf, "--fuel", "1", "--fuel", "2"},
         "--fuel is given 2 times; give it once"},
        {"no jobs",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "0..3",
          "--jobs", "0"},
         "--jobs: '0' is not a whole number from 1 to 4096"},
        {"input beyond the limit",
         {"solve", cnf, "--input-limit", "8"},
         "ok.cnf holds more than 8 bytes of text, the input limit (--input-limit raises it)"},
        {"compressed input beyond the limit",
         {"solve", gzip_cnf, "--input-limit", "1K"},
         "big.cnf.gz decompresses to more than 1 KiB of text, the input limit"},
        {"input limit that is no size",
         {"verify", cnf, cnf, "--input-limit", "lots"},
         "--input-limit: the size 'lots' is not a whole number of bytes"},
        {"file name with a line break", {"solve", scratch.file("a\nb.cnf")}, "a\\x0ab.cnf"},
        {"result line with a number out of range",
         {"summarize", results},
         "results.jsonl line 2, column 43: not valid JSON (number overflow parsing '1e999')"},
        // A name a page or picture shows must be text: named, its bytes escaped.
        {"plot label not UTF-8",
         {"plot", results, "--output", scratch.file("p.svg"), "--label", "a\xff\x1b"},
         "--label: 'a\\xff\\x1b' is not valid UTF-8 text"},
        {"report label not UTF-8",
         {"report", results, "--output", scratch.file("p.html"), "--label", "\xc3("},
         "--label: '\\xc3(' is not valid UTF-8 text"},
        {"report title not UTF-8",
         {"report", results, "--output", scratch.file("p.html"), "--title", "\xed\xa0\x80"},
         "--title: '\\xed\\xa0\\x80' is not valid UTF-8 text"},
        {"unknown option", {"solve", cnf, "--fast"}, "'--fast' is not an option of velk solve;"},
        // The word at fault is named, not the valid words around it.
        {"misspelt option",
         {"solve", "--fule", "5", "ok.cnf"},
         "velk: '--fule' is not an option of velk solve (did you mean '--fuel'?); its options are "
         "in 'velk solve --help'."},
        {"misspelt option with its value after '='",
         {"batch", "--seeds=0..3", "--jbos=4", "--track",
          "num_variables=5,clause_ratio_permille=1"},
         "'--jbos' is not an option of velk batch (did you mean '--jobs'?)"},
        {"hyperparameters not an object",
         {"solve", cnf, "--hyperparameters", "[1,2]"},
         "--hyperparameters: the text is not one JSON object as the module reads it (line 1, "
         "column 1: the value is not an object (an object was expected))."},
        {"hyperparameters not JSON",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "0..3",
          "--hyperparameters", "{"},
         "--hyperparameters: the text is not one JSON object as the module reads it (line 1, "
         "column 2: end of input inside an object)."},
        // The module's reader takes 127 levels of nesting and refuses 128: so
        // does velk, before any module runs.
        {"hyperparameters nested beyond the module's reader",
         {"solve", cnf, "--hyperparameters", nested_text(128)},
         "nesting deeper than 127 levels"},
        {"backwards seed range",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "9..3"},
         "seed range '9..3' runs backwards"},
        {"shard beyond its count",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "0..3",
          "--shard", "4/3"},
         "shard '4/3' must have K between 1 and N"},
        {"seed number too large for the prefix",
         {"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "250..300",
          "--seed-prefix", std::string(62, 'a')},
         "seed number 300 does not fit"},
        {"no command", {}, "name a command: solve, generate, verify,"},
        {"unknown command", {"foo"}, "'foo' is not a velk command; the commands are solve,"},
        {"misspelt command",
         {"slove", cnf},
         "'slove' is not a velk command (did you mean 'solve'?)"},
        {"help of an unknown command", {"help", "slov"}, "(did you mean 'solve'?)"},
    };
    // The default exit status of the helper applies to the whole table, so a case with another
    // status cannot simply be added to it.
    for (const Case &c : cases) expect_one_clear_error(run_velk(c.args), c.expected, c.name);

    // What the module's reader takes, velk passes on: 127 levels, solved.
    VelkRun deepest = run_velk({"solve", cnf, "--hyperparameters", nested_text(127)});
    // 10 is the status of a satisfied solve, so the hyperparameters did not just pass velk's
    // check: the module ran with them and found a model.
    EXPECT_EQ(deepest.exit_status, 10) << deepest.err;
}

// A module that cannot be loaded is the module's failure, with a status of its own.
TEST(VelkMalformedInput, ModuleThatCannotBeLoadedGivesOneLineAndTheModuleErrorStatus) {
    ScratchDirectory scratch;
    std::string cnf = scratch.write("ok.cnf", "p cnf 2 1\n1 2 0\n");
    // The name ends in .so but the content is plain text, so the refusal has to come from looking
    // at the bytes.
    std::string not_a_module = scratch.write("text.so", "not a shared object\n");
    // A module whose ELF header names another machine.
    std::string module = read_text_file(VELK_CRASHING_MODULE);
    // The field is 16 bits wide, so both bytes are written: 0xf3 and then 0 give 243. The rest of
    // the file is left as it was, which keeps it a well-formed ELF file that differs only in the
    // machine it names.
    module[18] = '\xf3';  // e_machine, little-endian: EM_RISCV
    module[19] = '\0';
    std::string foreign_module = scratch.write("foreign.so", module);
    struct Case {
        std::vector<std::string> args;
        // A std::string here, unlike the other tables, because one expected message is put
        // together from the path of the scratch file.
        std::string expected;
    };
    std::vector<Case> cases = {
        {{"solve", cnf, "--module", scratch.file("none.so")}, "cannot load module"},
        {{"solve", cnf, "--module", not_a_module},
         "cannot load module " + not_a_module + ": it is not an ELF shared object."},
        {{"batch", "--track", "num_variables=5,clause_ratio_permille=4000", "--seeds", "0..3",
          "--module", not_a_module},
         "it is not an ELF shared object"},
        {{"solve", cnf, "--module", foreign_module},
         "foreign.so: it is a module for riscv, and this machine is"},
    };
    // The last argument doubles as the name of the case in failure messages, so --module and its
    // path should stay at the end of each command. The 3 replaces the helper's default status of
    // 1.
    for (const Case &c : cases)
        expect_one_clear_error(run_velk(c.args), c.expected, c.args.back(), 3);

    // One that looks right but lacks a symbol is found by the first solve:
    // batch has said its campaign line already, and adds one error line.
    std::string renamed = read_text_file(VELK_CRASHING_MODULE);
    // Adding the NUL makes the match end where the stored name ends, so a longer symbol that
    // merely begins with entry_point is passed over.
    size_t symbol = renamed.find(std::string("entry_point") + '\0');
    // Without a match, symbol would be npos and the assignment below would write far outside the
    // string.
    ASSERT_NE(symbol, std::string::npos);
    // Overwriting one byte keeps the length, so no offset in the ELF file moves. The module still
    // looks intact, but the name is now Xntry_point and a lookup of entry_point fails.
    renamed[symbol] = 'X';
    std::string no_entry_point = scratch.write("no-entry.so", renamed);
    // --jobs is fixed at 1 because the campaign line, compared word for word below, states the
    // number of jobs.
    VelkRun batch = run_velk({"batch", "--track", "num_variables=5,clause_ratio_permille=4000",
                              "--seeds", "0..3", "--jobs", "1", "--module", no_entry_point});
    EXPECT_EQ(batch.exit_status, 3) << batch.err;
    // The comparison covers all of standard error. Four seeds would meet the same missing symbol,
    // yet the error may appear only once, after the campaign line.
    EXPECT_EQ(batch.err,
              "velk batch: track num_variables=5,clause_ratio_permille=4000, seeds "
              "0..3, shard 1/1, 1 jobs\nvelk: module " +
                  no_entry_point + " does not export the symbol 'entry_point'.\n");
}

// Input that asks for more memory than velk may have: one line with the size
// asked for, not a bare std::bad_alloc.
TEST(VelkMalformedInput, MemoryTheInputAsksForBeyondTheLimitIsNamedWithItsSize) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
#endif
    if (std::string(VELK_EMULATOR) != "") GTEST_SKIP() << "the emulator needs the address space";
    ScratchDirectory scratch;
    // The count lies below the largest a challenge may have, 2147483646, so the header itself is
    // acceptable and memory is what runs out.
    std::string cnf = scratch.write("wide.cnf", "p cnf 2000000000 1\n1 0\n");
    std::string values = scratch.write("far.txt", "v -2000000000 0\n");
    RunOptions options;
    // 1 GiB is 1073741824 bytes, about half of the 2000000000 that the assignment asks for, one
    // byte for each variable. The request has to fail whatever memory the machine has.
    options.address_space_limit = rlim_t{1} << 30;
    VelkRun run = run_velk({"verify", cnf, values}, options);
    // The message must name the values file, not the challenge, and the status is 7 in place of
    // the helper's default 1.
    expect_one_clear_error(
        run, "velk: out of memory: the assignment of " + values + " asked for 2000000000 bytes.",
        "verify", 7);

    // A gzip trailer that claims 4 GiB of text, beneath a header that
    // claims 300 million clauses, buys no room the file cannot fill: the
    // file is refused for what it is, not for the memory it asked for.
    std::string forged = gzip_text("p cnf 3 300000000\n1 2 3 0\n");
    // The last four bytes of a gzip file give the length of its text modulo 2^32, so four 0xff
    // bytes claim 4294967295. The compressed data before them is unchanged.
    forged.replace(forged.size() - 4, 4, std::string(4, '\xff'));
    std::string claims = scratch.write("claims.cnf.gz", forged);
    VelkRun claimed = run_velk({"solve", claims}, options);
    // Status 1 means bad input, where 7 would mean that one of the two claims had been believed
    // and memory asked for on its word.
    EXPECT_EQ(claimed.exit_status, 1) << claimed.err;
    EXPECT_EQ(claimed.err.find("out of memory"), std::string::npos) << claimed.err;
}

}  // namespace
}  // namespace velk::testing
