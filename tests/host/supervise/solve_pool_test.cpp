// The solve pool runs children that are no module solve just as it runs
// solves: every job ends once, never more at once than it was given room
// for, fewer when the system refuses one, and a child's time limit and
// output hold for any process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/supervise/child_process.h"
#include "host/supervise/solve_pool.h"

namespace velk::host {
namespace {

// A child that writes `records` on its record pipe and `output` on its
// standard output, then sleeps `milliseconds` and exits with `status`.
ChildStart writing_child(std::string records, std::string output, int milliseconds = 0,
                         int status = 0) {
    ChildStart start;
    start.body = [=](int records_fd) {
        [[maybe_unused]] ssize_t ignored = write(records_fd, records.data(), records.size());
        std::fputs(output.c_str(), stdout);
        std::fflush(stdout);
        usleep(static_cast<useconds_t>(milliseconds) * 1000);
        _exit(status);
    };
    return start;
}

TEST(SolvePool, EveryJobEndsOnceWithinItsRoom) {
    constexpr int kJobs = 7;
    int started = 0, running = 0, most_running = 0;
    std::vector<ChildEnd> ends(kJobs);
    PoolJobs jobs;
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        if (started == kJobs) return std::nullopt;
        int index = started++;
        auto child = std::make_unique<ChildProcess>(
            writing_child("job " + std::to_string(index), "out", 20, index));
        ChildProcess *process = child.get();
        most_running = std::max(most_running, ++running);
        return PoolJob{std::move(child), [&, index, process] {
                           --running;
                           ends[index] = process->end();
                       }};
    };
    PoolSettings settings;
    settings.jobs = 3;
    PoolRun run = run_pool(settings, jobs);
    EXPECT_EQ(run.jobs, 3u);
    EXPECT_FALSE(run.interrupted);
    EXPECT_EQ(running, 0);
    EXPECT_EQ(most_running, 3);
    for (int index = 0; index < kJobs; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ends[index].records, "job " + std::to_string(index));
        EXPECT_EQ(ends[index].output, "out");
        ASSERT_TRUE(WIFEXITED(ends[index].wait_status));
        EXPECT_EQ(WEXITSTATUS(ends[index].wait_status), index);
    }
}

TEST(SolvePool, ARefusedStartLowersTheRoomAndIsAskedForAgain) {
    // The third start is refused once: the pool goes on with two at once
    // and asks for that job again.
    int asked = 0, started = 0, ended = 0;
    PoolJobs jobs;
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        if (++asked == 3) throw SupervisionError("no more processes");
        if (started == 5) return std::nullopt;
        ++started;
        return PoolJob{std::make_unique<ChildProcess>(writing_child("", "", 10)), [&] { ++ended; }};
    };
    PoolSettings settings;
    settings.jobs = 4;
    PoolRun run = run_pool(settings, jobs);
    EXPECT_EQ(run.jobs, 2u);
    EXPECT_EQ(ended, 5);

    // Refused while nothing runs, the start ends the run.
    PoolJobs refused;
    refused.start_next = []() -> std::optional<PoolJob> {
        throw SupervisionError("no more processes");
    };
    EXPECT_THROW(run_pool(settings, refused), SupervisionError);
}

TEST(ChildProcess, ATimeLimitKillsAnyChild) {
    ChildStart start = writing_child("begun", "", 60'000);
    start.timeout_seconds = 0.05;
    ChildEnd end;
    PoolJobs jobs;
    bool given = false;
    jobs.start_next = [&]() -> std::optional<PoolJob> {
        if (given) return std::nullopt;
        given = true;
        auto child = std::make_unique<ChildProcess>(start);
        ChildProcess *process = child.get();
        return PoolJob{std::move(child), [&, process] { end = process->end(); }};
    };
    run_pool(PoolSettings{}, jobs);
    EXPECT_TRUE(end.timed_out);
    EXPECT_EQ(end.records, "begun");
    ASSERT_TRUE(WIFSIGNALED(end.wait_status));
    EXPECT_EQ(WTERMSIG(end.wait_status), SIGKILL);
    EXPECT_LT(end.wall_seconds, 30.0);
}

}  // namespace
}  // namespace velk::host
