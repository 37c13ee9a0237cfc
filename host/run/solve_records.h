// The records a solve's child process streams to its parent over a pipe:
// each is a tag byte, a 64-bit little-endian payload length, then the
// payload. The writer side runs in the child (also inside exit() and the
// allocator's failure handler, so it writes straight to the descriptor);
// the reader side decodes what the parent collected, up to a record cut
// short by the child's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/run/call_residue.h"
#include "host/run/module.h"

namespace velk::host {

enum class RecordTag : char {
    SetupFailed = 'S',    // message: the child could not start the call
    Before = 'B',         // figures before the call
    Report = 'R',         // one report's variable bytes
    Error = 'E',          // message of the error entry_point returned
    After = 'A',          // figures after the call, then its seconds as a double
    AtExit = 'X',         // figures when the process exits during the call
    MemoryRefused = 'M',  // the size and alignment of a request beyond the memory limit
    Phases = 'P',         // the set-up's and the search's seconds, as doubles (NaN: unknown)
    ReportLength = 'L',   // the index and length of a report of the wrong length, not copied
    Flips = 'F',          // the counting build's flips (flip_count.h), 64-bit
    Residue = 'C',        // what the call left: call_residue.h, seven words and a byte
};

// Writes records to `fd`; a failed write ends the child (its parent is gone,
// and nobody is left to report to).
class RecordWriter {
public:
    explicit RecordWriter(int fd) : fd_(fd) {}
    void write(RecordTag tag, const void *payload, uint64_t size) const;
    void figures(RecordTag tag, const MeteringFigures &figures,
                 std::optional<double> seconds = std::nullopt) const;
    void message(RecordTag tag, std::string_view text) const;
    void memory_refused(uint64_t size, uint64_t align) const;
    void phases(std::optional<double> setup_seconds, std::optional<double> search_seconds) const;
    void report_length(uint64_t index, uint64_t length) const;
    void flips(uint64_t flips) const;
    void residue(const CallResidue &residue) const;

private:
    void write_all(const void *data, size_t size) const;
    int fd_;
};

// The most reports a solve may make; the child ends past it, and the
// reader keeps no more, so that a module reporting in a loop costs velk a
// bounded memory.
inline constexpr size_t kMostReports = size_t{1} << 16;

// Everything the records of one child said.
struct ChildRecords {
    bool setup_failed = false;
    std::optional<std::string> error;
    std::optional<MeteringFigures> before;
    std::optional<MeteringFigures> after;
    std::vector<std::vector<uint8_t>> reports;
    // A report of the wrong length, which the child did not copy: its index
    // among the reports (from 0) and the length the module gave.
    struct WrongLength {
        uint64_t index = 0;
        uint64_t length = 0;
    };
    std::optional<WrongLength> wrong_length;
    // More than kMostReports reports came; those past it were dropped.
    bool too_many_reports = false;
    // Set by the After record: entry_point returned.
    std::optional<double> call_seconds;
    // The request the memory limit refused.
    std::optional<uint64_t> refused_bytes;
    // From a Phases record (solve.h, phase_request_bytes).
    std::optional<double> setup_seconds;
    std::optional<double> search_seconds;
    // From a Flips record.
    std::optional<uint64_t> counted_flips;
    // From a Residue record, once the call returned.
    std::optional<CallResidue> residue;
};

// Decodes `stream`, stopping at a record cut short.
ChildRecords read_records(std::string_view stream);

}  // namespace velk::host
