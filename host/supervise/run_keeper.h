// The keeper: one small process per run, between velk and the run's own
// process, that holds the run's whole process tree.
//
// velk forks the keeper, and the keeper forks the run's process (the body),
// in a process group of its own. The keeper is the subreaper of the tree,
// so that a descendant that leaves the body's group or session and loses
// its parent comes back to it; it samples the tree (its processes, their
// CPU time and resident memory) and ends the whole tree at a CPU or memory
// limit; it reaps every process that comes back to it, so that the kernel's
// accounting of the keeper (what velk reads when it reaps it) covers the
// tree, the processes killed at the end included. velk holds one end of
// the keeper's lifeline, a socket: when velk shuts it for writing (a
// wall-time limit, an interrupt) or ends in any way, `kill -9` included,
// the keeper kills the tree and ends. A signal a process of the tree sends the keeper (a
// module's kill(getppid(), SIGTERM)) ends the run as its fault. As the
// keeper ends it writes its report back on the lifeline.
//
// What stays out of reach without privileges: a process of the tree killing
// or stopping the keeper itself (velk then ends the keeper and falls back to
// being the subreaper), and a descendant kept alive by a parent outside the
// tree, or moved to another PID namespace or cgroup.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velk::host {

struct KeeperLimits {
    // CPU seconds of the whole tree, and resident bytes of the whole tree
    // at once; checked every kKeeperSampleMs, and the resident bound also
    // against the kernel's peak of each process as the run ends, so that a
    // process that passes it between two samples is seen to. The resident
    // bytes count beyond what the body starts with: a forked copy of velk,
    // its pages (velk's code, the challenge it built) are velk's, shared
    // with velk (and dropped by a program it executes). The keeper, a copy
    // too, takes its own resident set before it forks the body for that.
    std::optional<double> cpu_seconds;
    std::optional<uint64_t> resident_bytes;
};

inline constexpr int kKeeperSampleMs = 20;

enum class LimitMet : uint8_t { None = 0, Cpu = 1, Resident = 2 };

// What the keeper writes as it ends, whole, in one write.
struct KeeperReport {
    uint32_t magic = 0;
    // The body's wait status.
    int32_t body_status = 0;
    LimitMet limit_met = LimitMet::None;
    // Processes other than the body were alive when it ended or was
    // ended, and were killed.
    uint8_t descendants_killed = 0;
    // A signal a process of the tree sent the keeper, and who sent it.
    int32_t signal_from_run = 0;
    int32_t signal_sender = 0;
    // The processes of the tree the keeper saw (the body included): every
    // one it reaped, and every one alive at one of its samples.
    uint64_t processes = 0;
    // The most the tree held resident at one sample, in bytes.
    uint64_t peak_resident_bytes = 0;
    // The resident bound the keeper enforced, its start included (0: none).
    uint64_t resident_bound = 0;
    // The tree's CPU time at the keeper's last sample, in seconds.
    double cpu_seconds = 0;
};

inline constexpr uint32_t kKeeperReportMagic = 0x6b656570;

// The report in `bytes`, when they hold a whole one.
std::optional<KeeperReport> read_keeper_report(std::string_view bytes);

// Runs in the keeper, the one thread of a forked copy of velk: forks the
// body, whose `start_body` runs in the child (it must not return), and
// supervises it as above. Every descriptor but `keep` (up to four, the
// body's pipes and a descriptor it inherits, which the keeper closes once
// the body has them), `lifeline_fd` and `report_fd` (which may be the
// same) is closed. Never returns.
struct KeeperStart {
    int lifeline_fd = -1;
    int report_fd = -1;
    int keep[4] = {-1, -1, -1, -1};
    KeeperLimits limits;
    // Runs in the body with its signals back to their defaults.
    void (*start_body)(void *argument) = nullptr;
    void *argument = nullptr;
};
[[noreturn]] void run_keeper(const KeeperStart &start);

// Closes every descriptor from 3 up but the `count` of `keep` (below 3 or
// -1: none), at most eight.
void close_descriptors_but(const int *keep, size_t count);

}  // namespace velk::host
