// What velk's output files do to what their path names: a regular file or
// a new path is replaced whole (keeping the mode, and the owner where velk
// may), a file with other hard links is refused, a symbolic link leads to
// its target unless the kernel would refuse to follow it, a device or FIFO
// is written in place and stays what it was, a write error is one line and
// a failing exit, a path that cannot be written is refused before a solve
// starts, and no signal or kill leaves a temporary file for good.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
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
    // The target is a FIFO, drained by a FifoReader while velk runs.
    bool fifo = false;
};

// Reads a FIFO on a thread of its own while velk writes to it, and never
// waits on it forever: its end is opened without waiting for a writer, and
// it gives up `patience` after its start if velk never writes and closes.
class FifoReader {
public:
    explicit FifoReader(const std::string &path,
                        std::chrono::seconds patience = std::chrono::seconds(60))
        : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)),
          deadline_(std::chrono::steady_clock::now() + patience) {
        EXPECT_GE(fd_, 0) << path;
        thread_ = std::thread([this] { drain(); });
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader &) = delete;
    FifoReader &operator=(const FifoReader &) = delete;

    // What was read, once the writer has closed (or the patience ran out).
    const std::string &finish() {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        return read_;
    }
    bool gave_up() const { return gave_up_; }

private:
    void drain() {
        char buffer[4096];
        while (std::chrono::steady_clock::now() < deadline_) {
            pollfd entry{fd_, POLLIN, 0};
            poll(&entry, 1, 50);
            ssize_t got = read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                read_.append(buffer, static_cast<size_t>(got));
                continue;
            }
            // No writer: not yet, or no longer once something came.
            if (got == 0 && !read_.empty()) return;
            if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        gave_up_ = true;
    }

    int fd_;
    std::chrono::steady_clock::time_point deadline_;
    std::string read_;
    std::atomic<bool> gave_up_{false};
    std::thread thread_;
};

mode_t mode_of(const std::string &path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

bool is_temporary(const fs::path &path) {
    return path.filename().string().find(".velk-tmp-") != std::string::npos;
}

void expect_no_temporary_files(const ScratchDirectory &scratch) {
    for (const auto &entry : fs::recursive_directory_iterator(scratch.file("")))
        EXPECT_FALSE(is_temporary(entry.path())) << "stray " << entry.path();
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
        // Replaced by root, a file keeps its owner and group (another
        // user cannot give a file away, and replaces only what it may).
        {"regular file of another owner",
         [](const ScratchDirectory &s) {
             std::string path = s.write("theirs.out", "earlier\n");
             if (geteuid() == 0) EXPECT_EQ(chown(path.c_str(), 65534, 65534), 0);
             chmod(path.c_str(), 0640);
             return path;
         },
         0,
         [](const ScratchDirectory &, const std::string &path) {
             struct stat status {};
             ASSERT_EQ(stat(path.c_str(), &status), 0);
             if (geteuid() == 0) {
                 EXPECT_EQ(status.st_uid, 65534u);
                 EXPECT_EQ(status.st_gid, 65534u);
             }
             EXPECT_EQ(status.st_mode & 07777, 0640u);
             EXPECT_NE(read_text_file(path), "earlier\n");
         }},
        // One file under two names cannot be replaced whole (a rename splits
        // it, a write in place can be cut short): refused, both names kept.
        {"regular file with a second hard link",
         [](const ScratchDirectory &s) {
             std::string path = s.write("linked.out", "earlier\n");
             fs::create_hard_link(path, s.file("other-name.out"));
             return path;
         },
         2,
         [](const ScratchDirectory &s, const std::string &path) {
             EXPECT_EQ(read_text_file(path), "earlier\n");
             EXPECT_EQ(read_text_file(s.file("other-name.out")), "earlier\n");
             EXPECT_EQ(fs::hard_link_count(path), 2u);
         }},
        {"symbolic link to a file with a second hard link",
         [](const ScratchDirectory &s) {
             std::string path = s.write("linked.out", "earlier\n");
             fs::create_hard_link(path, s.file("other-name.out"));
             fs::create_symlink("linked.out", s.file("link.out"));
             return s.file("link.out");
         },
         2,
         [](const ScratchDirectory &s, const std::string &) {
             EXPECT_EQ(read_text_file(s.file("linked.out")), "earlier\n");
         }},
        // A sticky folder everyone may write, as /tmp: a link of one's own
        // there is followed.
        {"own symbolic link in a sticky folder",
         [](const ScratchDirectory &s) {
             fs::create_directory(s.file("shared"));
             chmod(s.file("shared").c_str(), 01777);
             s.write("shared/target.out", "earlier\n");
             fs::create_symlink("target.out", s.file("shared/link.out"));
             return s.file("shared/link.out");
         },
         0,
         [](const ScratchDirectory &s, const std::string &path) {
             EXPECT_TRUE(fs::is_symlink(path));
             EXPECT_NE(read_text_file(s.file("shared/target.out")), "earlier\n");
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
             return path;
         },
         0,
         [](const ScratchDirectory &, const std::string &path) {
             EXPECT_TRUE(S_ISFIFO(mode_of(path)));
         },
         true},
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
        std::optional<FifoReader> reader;
        if (target.fifo) reader.emplace(path);
        VelkRun run = run_velk(command(path));
        if (reader) {
            EXPECT_FALSE(reader->finish().empty()) << "nothing came through the FIFO";
            EXPECT_FALSE(reader->gave_up()) << "velk never closed the FIFO";
        }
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

// A signal that ends velk, sent while a large output is written: it is
// sent once the temporary file beside the output holds part of it, so that
// it lands mid-write; velk then removes the temporary file, leaves the
// output unmade, and ends by that signal. A run whose write finished before
// the signal arrived proves nothing and is tried again.
TEST(VelkOutputTargets, AnEndingSignalMidWriteLeavesNoTemporaryFileAndEndsTheRun) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(strsignal(signal_number));
        int landed = 0;
        for (int attempt = 0; attempt < 10 && landed < 1; ++attempt) {
            ScratchDirectory scratch;
            std::string output = scratch.file("big.json");
            bool seen_partial = false;
            RunOptions options;
            options.interrupt_signal = signal_number;
            options.interrupt_when = [&] {
                for (const auto &entry : fs::directory_iterator(scratch.file(""))) {
                    std::error_code error;
                    if (is_temporary(entry.path()) && fs::file_size(entry.path(), error) > 0 &&
                        !error)
                        seen_partial = true;
                }
                return seen_partial;
            };
            VelkRun run =
                run_velk({"generate", "--track", "num_variables=400000,clause_ratio_permille=4267",
                          "--output", output},
                         options);
            expect_no_temporary_files(scratch);
            ASSERT_TRUE(seen_partial) << "the write was never seen under way: " << run.err;
            if (fs::exists(output)) {
                // Renamed into place before the signal came: it came too late.
                EXPECT_EQ(run.exit_status, 0) << run.err;
                continue;
            }
            ++landed;
            EXPECT_EQ(run.signal, signal_number)
                << "exit status " << run.exit_status << ": " << run.err;
            EXPECT_EQ(run.out, "");
        }
        EXPECT_GE(landed, 1) << "no signal landed while the output was written";
    }
}

// Under nohup SIGHUP is ignored, and stays so while an output is written:
// the write goes on and succeeds.
TEST(VelkOutputTargets, AnIgnoredSignalMidWriteChangesNothing) {
    ScratchDirectory scratch;
    std::string output = scratch.file("big.json");
    RunOptions options;
    options.ignored_signals = {SIGHUP};
    options.interrupt_signal = SIGHUP;
    options.interrupt_when = [&] {
        for (const auto &entry : fs::directory_iterator(scratch.file("")))
            if (is_temporary(entry.path())) return true;
        return false;
    };
    VelkRun run = run_velk({"generate", "--track",
                            "num_variables=400000,clause_ratio_permille=4267", "--output", output},
                           options);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_TRUE(fs::exists(output));
    expect_no_temporary_files(scratch);
}

// What a killed velk left (SIGKILL cannot be caught) is removed by the next
// write of the same target on the same host; nothing else is: not another
// target's, not a live process's, not a file of another name form, not a
// link.
TEST(VelkOutputTargets, TheNextWriteRemovesTheTemporaryFilesAKilledRunLeft) {
    ScratchDirectory scratch;
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    std::string word;
    for (const char *c = host; *c != '\0'; ++c) word += std::isalnum(*c) != 0 ? *c : '_';
    auto temporary = [&](const std::string &target, long pid) {
        return scratch.file("." + target + ".velk-tmp-" + word + "-" + std::to_string(pid) +
                            "-Ab12Cd");
    };
    // No process has a number above the kernel's largest, 2^22.
    constexpr long kGone = 99999999;
    std::string stale = scratch.write(temporary("out.json", kGone), "part of a file");
    std::vector<std::string> kept = {
        scratch.write(temporary("other.json", kGone), "another target's"),
        scratch.write(temporary("out.json", getpid()), "a live process's"),
        scratch.write("out.json.tmp.Ab12Cd", "not named as velk names them"),
        scratch.write("." + std::string("out.json.velk-tmp-") + word + "-x-Ab12Cd", "no number"),
    };
    std::string link = temporary("out.json", kGone + 1);
    fs::create_symlink(scratch.file("other.json"), link);
    VelkRun run =
        run_velk({"generate", "--track", kSmallTrack, "--output", scratch.file("out.json")});
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_FALSE(fs::exists(stale));
    for (const std::string &path : kept) EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(link));
}

// fs.protected_symlinks: in a sticky folder everyone may write (/tmp), a
// link another user planted could lead a write anywhere; velk follows it
// only as the kernel's open would, and refuses it otherwise, before any
// work, leaving the link's target as it was.
TEST(VelkOutputTargets, ALinkAnotherUserPlantedInAStickyFolderIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    ScratchDirectory scratch;
    fs::create_directory(scratch.file("shared"));
    ASSERT_EQ(chmod(scratch.file("shared").c_str(), 01777), 0);
    std::string victim = scratch.write("victim.txt", "earlier\n");
    std::string link = scratch.file("shared/out.json");
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"generate", "--track", kSmallTrack, "--output", link},
          {"solve", "--track", kSmallTrack, "--solution", link}}) {
        SCOPED_TRACE(args[0]);
        VelkRun run = run_velk(args);
        EXPECT_EQ(run.exit_status, 2) << run.err;
        EXPECT_NE(run.err.find("it leads through the symbolic link " + link +
                               ", which user 65534 owns in the sticky folder"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "") << "refused before the solve";
        EXPECT_EQ(read_text_file(victim), "earlier\n");
    }
    // The folder's owner's link is followed, as the kernel follows it.
    ASSERT_EQ(chown(scratch.file("shared").c_str(), 65534, 65534), 0);
    VelkRun owners = run_velk({"generate", "--track", kSmallTrack, "--output", link});
    EXPECT_EQ(owners.exit_status, 0) << owners.err;
    EXPECT_NE(read_text_file(victim), "earlier\n");
}

// Waiting for a FIFO's reader is a wait like any other: SIGTERM or SIGINT
// there ends solve with its interrupted status (128 + N), as during the solve, and
// ends generate (which catches neither) by the signal.
TEST(VelkOutputTargets, ASignalWhileWaitingForAFifoReaderEndsAsAnInterrupt) {
    struct Case {
        const char *name;
        std::vector<std::string> command;
        int signal_number;
        int exit_status;  // -1: ended by the signal
    } cases[] = {
        {"solve, SIGTERM", {"solve", "--track", kSmallTrack, "--solution"}, SIGTERM, 143},
        {"solve, SIGINT", {"solve", "--track", kSmallTrack, "--solution"}, SIGINT, 130},
        {"generate, SIGTERM", {"generate", "--track", kSmallTrack, "--output"}, SIGTERM, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDirectory scratch;
        std::string fifo = scratch.file("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> args = c.command;
        args.push_back(fifo);
        RunOptions options;
        options.interrupt_signal = c.signal_number;
        // The signal must come once velk waits for the reader: long after
        // the small solve, and longer still under an emulator.
        options.interrupt_after = std::chrono::milliseconds(emulated() ? 5000 : 1500);
        VelkRun run = run_velk(args, options);
        EXPECT_EQ(run.exit_status, c.exit_status) << run.err;
        if (c.exit_status == -1) {
            EXPECT_EQ(run.signal, c.signal_number);
        } else {
            EXPECT_NE(run.err.find("cannot write " + fifo + ": interrupted by a signal."),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        }
    }
}

}  // namespace
}  // namespace velk::testing
