// Refusing the N-th allocation request of a solve, for every N the solve
// makes: the refusal must reach the process's allocation-failure handler at
// once (the refused request is the last one made), with a size and an
// alignment that make sense, and nothing else may happen first: no crash, no
// return to the host as if nothing had been refused. Each N runs in a forked
// child, whose handler reports over a pipe and ends it with status 42.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "harness/allocation_control.h"
#include "harness/modules.h"
#include "harness/scripted_call.h"
#include "host/run/allocator.h"

namespace velk::robustness {

using namespace velk::testing;
namespace {

constexpr int kRefusalStatus = 42;
constexpr int kReturnedStatus = 43;

struct Refusal {
    uint64_t request;  // allocation_requests() when the handler ran
    uint64_t size;
    uint64_t align;
};

int report_fd = -1;

void report_refusal(size_t size, size_t align) {
    Refusal refusal{testing::allocation_requests(), size, align};
    ssize_t written = write(report_fd, &refusal, sizeof refusal);
    _exit(written == sizeof refusal ? kRefusalStatus : 1);
}

struct ChildEnd {
    int status = 0;  // as waitpid gives it
    bool reported = false;
    Refusal refusal{};
};

// Runs `request` in a child that refuses allocation request `n` (0: none).
ChildEnd solve_refusing(const CallRequest &request, uint64_t n) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        report_fd = fds[1];
        // The refusal message is expected; keep the test log readable.
        if (std::freopen("/dev/null", "w", stderr) == nullptr) _exit(2);
        host::set_alloc_error_handler(report_refusal);
        testing::refuse_allocation_number(n);
        call_entry_point(testing::metered_module(), request);
        _exit(kReturnedStatus);
    }
    close(fds[1]);
    ChildEnd end;
    end.reported = read(fds[0], &end.refusal, sizeof end.refusal) == sizeof end.refusal;
    close(fds[0]);
    waitpid(pid, &end.status, 0);
    return end;
}

std::string describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

class AllocationFailureTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(AllocationFailureTest, EveryRefusalReachesTheHandlerAndNothingElse) {
    const Scenario &scenario = GetParam();
    CallRequest request;
    request.challenge = &scenario.challenge;
    request.text = scenario.text;
    request.extra_text_capacity = 5;
    request.fuel = testing::kAmpleFuel;

    // How many requests the whole solve makes, the host's text buffer included.
    testing::refuse_allocation_number(0);
    call_entry_point(testing::metered_module(), request);
    uint64_t requests = testing::allocation_requests();
    ASSERT_GT(requests, 0u);

    for (uint64_t n = 1; n <= requests; ++n) {
        ChildEnd end = solve_refusing(request, n);
        ASSERT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == kRefusalStatus)
            << "refusing request " << n << " of " << requests << " ended the solve with "
            << describe(end.status) << " instead of the allocation-failure handler";
        ASSERT_TRUE(end.reported);
        EXPECT_EQ(end.refusal.request, n) << "requests were made after the refusal";
        EXPECT_GT(end.refusal.size, 0u) << "request " << n;
        EXPECT_TRUE(end.refusal.align != 0 && (end.refusal.align & (end.refusal.align - 1)) == 0)
            << "request " << n << " alignment " << end.refusal.align;
    }
    // One past the last: nothing is refused and the child returns normally.
    ChildEnd end = solve_refusing(request, requests + 1);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == kReturnedStatus)
        << describe(end.status);
    std::printf("[ injected ] %s: %llu allocation refusals\n", scenario.name,
                static_cast<unsigned long long>(requests));
}

// The two-million-variable budget takes the same allocation paths as the
// small one, only forty times over 100 MB: left out here.
std::vector<Scenario> small_scenarios() {
    std::vector<Scenario> small;
    for (Scenario &scenario : scenarios())
        if (scenario.challenge.num_variables <= 1000) small.push_back(std::move(scenario));
    return small;
}

INSTANTIATE_TEST_SUITE_P(Endings, AllocationFailureTest, ::testing::ValuesIn(small_scenarios()),
                         [](const ::testing::TestParamInfo<Scenario> &info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace velk::robustness
