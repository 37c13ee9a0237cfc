// What velk's output files do to what their path names: a regular file or
// a new path is replaced whole (keeping the mode), a symbolic link leads to
// its target, a device or FIFO is written in place and stays what it was, a
// write error is one line and a failing exit, and a path that cannot be
// written is refused before a solve starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "host/run_velk.h"

namespace velk::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kSmallTrack[] = "num_variables=5,clause_ratio_permille=1000";

struct Target {
    const char *name;
    // Makes the target in `scratch` and returns the path to give velk.
    std::function<std::string(const ScratchDirectory &)> make;
    int exit_status;
    // Checks what the path is afterwards, given what velk wrote when it succeeded.
    std::function<void(const ScratchDirectory &, const std::string &path)> check;
};

mode_t mode_of(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

void expect_no_temporary_files(const ScratchDirectory &scratch) {
    for (const auto &entry : fs::directory_iterator(scratch.file("")))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos)
            << "stray " << entry.path();
}

std::vector<Target> targets() {
    return {
        {"new path", [](const ScratchDirectory &s) { return s.file("new.out"); }, 0,
         [](const ScratchDirectory &, const std::string &path) {
             EXPECT_TRUE(S_ISREG(mode_of(path)));
             EXPECT_FALSE(read_text_file(path).empty());
         }},
        {"regular file of mode 0600",
         [](const ScratchDirectory &s) {
             std::string path = s.write("private.out", "earlier\n");
             chmod(path.c_str(), 0600);
             return path;
         },
         0,
         [](const ScratchDirectory &, const std::string &path) {
             EXPECT_EQ(mode_of(path) & 07777, 0600u);
             EXPECT_NE(read_text_file(path), "earlier\n");
         }},
        {"symbolic link",
         [](const ScratchDirectory &s) {
             s.write("target.out", "earlier\n");
             fs::create_symlink("target.out", s.file("link.out"));
             return s.file("link.out");
         },
         0,
         [](const ScratchDirectory &s, const std::string &path) {
             EXPECT_TRUE(fs::is_symlink(path)) << "the link stays a link";
             EXPECT_NE(read_text_file(s.file("target.out")), "earlier\n")
                 << "its target gets the content";
         }},
        {"/dev/null", [](const ScratchDirectory &) { return std::string("/dev/null"); }, 0,
         [](const ScratchDirectory &, const std::string &path) {
             EXPECT_TRUE(S_ISCHR(mode_of(path)));
         }},
        {"FIFO",
         [](const ScratchDirectory &s) {
             std::string path = s.file("fifo");
             EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
             // A reader that drains whatever comes.
             std::thread([path] {
                 int fd = open(path.c_str(), O_RDONLY);
                 char buffer[4096];
                 while (read(fd, buffer, sizeof buffer) > 0) {}
                 close(fd);
             }).detach();
             return path;
         },
         0,
         [](const ScratchDirectory &, const std::string &path) {
             EXPECT_TRUE(S_ISFIFO(mode_of(path)));
         }},
        {"/dev/full", [](const ScratchDirectory &) { return std::string("/dev/full"); }, 2,
         [](const ScratchDirectory &, const std::string &path) {
             EXPECT_TRUE(S_ISCHR(mode_of(path)));
         }},
        // Beneath a regular file: no folder there, whoever runs the test.
        {"unwritable folder",
         [](const ScratchDirectory &s) {
             s.write("plain", "x");
             return s.file("plain/out");
         },
         2,
         [](const ScratchDirectory &s, const std::string &) {
             EXPECT_EQ(read_text_file(s.file("plain")), "x");
         }},
    };
}

// `succeeded`: the command's exit status when its output was written.
void run_table(const std::function<std::vector<std::string>(const std::string &)> &command,
               int succeeded) {
    for (const Target &target : targets()) {
        SCOPED_TRACE(target.name);
        ScratchDirectory scratch;
        std::string path = target.make(scratch);
        VelkRun run = run_velk(command(path));
        EXPECT_EQ(run.exit_status, target.exit_status == 0 ? succeeded : target.exit_status)
            << run.err;
        if (target.exit_status != 0) {
            std::vector<std::string> err = lines(run.err);
            ASSERT_EQ(err.size(), 1u) << run.err;
            EXPECT_NE(err[0].find(path), std::string::npos) << err[0];
        }
        target.check(scratch, path);
        expect_no_temporary_files(scratch);
    }
}

TEST(VelkOutputTargets, GenerateOutput) {
    run_table(
        [](const std::string &path) {
            return std::vector<std::string>{"generate", "--track", kSmallTrack, "--output", path};
        },
        0);
}

TEST(VelkOutputTargets, SolveSolution) {
    run_table(
        [](const std::string &path) {
            return std::vector<std::string>{"solve",      "--track", kSmallTrack,
                                            "--solution", path,      "--json"};
        },
        10);
}

// A descriptor's name is written through, not replaced: the content reaches
// whatever standard output is.
TEST(VelkOutputTargets, DevStdoutIsWrittenThrough) {
    ScratchDirectory scratch;
    VelkRun run = run_velk({"generate", "--track", kSmallTrack, "--output", "/dev/stdout"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("{\"seed\": ", 0), 0u) << run.out;
    expect_no_temporary_files(scratch);
}

// The solution path is checked before the solve: a refused path costs no
// solving time and prints no outcome.
TEST(VelkOutputTargets, AnUnwritableSolutionPathIsRefusedBeforeTheSolve) {
    ScratchDirectory scratch;
    scratch.write("plain", "x");
    VelkRun run = run_velk({"solve", "--track", "num_variables=20000,clause_ratio_permille=4800",
                            "--solution", scratch.file("plain/solution.txt")});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.out, "");
}

// SIGINT while a large output is written leaves no temporary file beside it.
TEST(VelkOutputTargets, InterruptedGenerateLeavesNoTemporaryFile) {
    ScratchDirectory scratch;
    for (int delay_ms : {20, 60, 120, 250}) {
        RunOptions options;
        options.interrupt_after = std::chrono::milliseconds(delay_ms);
        run_velk({"generate", "--track", "num_variables=400000,clause_ratio_permille=4267",
                  "--output", scratch.file("big.json")},
                 options);
        expect_no_temporary_files(scratch);
    }
}

}  // namespace
}  // namespace velk::testing
