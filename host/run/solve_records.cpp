/*
 * Turns the events of a solve into a byte stream on a descriptor and rebuilds a ChildRecords from
 * the collected bytes. The writer's methods lay a payload out at fixed offsets and hand it to
 * write, which puts the header in front and copes with short writes. read_records walks the same
 * headers and reads the same offsets back, so a layout change has to be made on both sides.
 * Integers are little-endian whatever the machine, while doubles travel in memory form, which
 * suits two processes of one host.
 */
#include "host/run/solve_records.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace velk::host {

namespace {

// The tag byte and the 8-byte length: 1 + 8.
constexpr size_t kHeaderSize = 9;
// Five 64-bit words: 5 * 8.
constexpr size_t kFiguresSize = 40;
// Seven 64-bit words and one byte of flags: 7 * 8 + 1.
constexpr size_t kResidueSize = 57;

// The cast to uint8_t comes before the widening, so that a byte of 0x80 or more does not spread
// its sign over the higher bits. Bytes 2c 01 followed by six zeros give 0x2c + (0x01 << 8) = 300.
uint64_t read_u64(const char *bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value |= uint64_t{static_cast<uint8_t>(bytes[i])} << (8 * i);
    return value;
}

void put_u64(char *bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// Reads kFiguresSize bytes unchecked, so the caller must have compared the payload's size first.
// The words come in the order RecordWriter::figures stores them, and the casts bring negative
// values back.
MeteringFigures read_figures(const char *bytes) {
    return MeteringFigures{static_cast<int64_t>(read_u64(bytes)), read_u64(bytes + 8),
                           read_u64(bytes + 16), static_cast<int64_t>(read_u64(bytes + 24)),
                           static_cast<int64_t>(read_u64(bytes + 32))};
}

}  // namespace

// Loops because a pipe may take only part of the bytes; with size 0 it returns at once without
// touching data.
void RecordWriter::write_all(const void *data, size_t size) const {
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // _exit leaves without running exit handlers, which matters because a record may be
        // written from inside exit(). A result of 0 ends the child too, since retrying it could
        // loop forever.
        if (written <= 0) _exit(1);
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

void RecordWriter::write(RecordTag tag, const void *payload, uint64_t size) const {
    char header[kHeaderSize];
    header[0] = static_cast<char>(tag);
    put_u64(header + 1, size);
    // One write for the two where it takes them whole (a report is often small).
    iovec pieces[2] = {{header, sizeof header}, {const_cast<void *>(payload), size}};
    ssize_t written;
    do {
        written = writev(fd_, pieces, 2);
    } while (written < 0 && errno == EINTR);
    if (written < 0) _exit(1);
    // writev may stop anywhere in the 9 + size bytes. With 4 written, the header's last 5 bytes
    // and the whole payload follow; with 20 written, 11 bytes of payload are out and the rest
    // starts there. When everything went out, the remainder is 0 and write_all does nothing.
    uint64_t done = static_cast<uint64_t>(written);
    if (done < sizeof header) {
        write_all(header + done, sizeof header - done);
        write_all(payload, size);
    } else {
        done -= sizeof header;
        write_all(static_cast<const char *>(payload) + done, size - done);
    }
}

// The payload is 40 bytes, or 48 with the seconds appended; the reader takes an After record only
// in the longer form.
void RecordWriter::figures(RecordTag tag, const MeteringFigures &figures,
                           std::optional<double> seconds) const {
    char payload[kFiguresSize + sizeof(double)];
    put_u64(payload, static_cast<uint64_t>(figures.fuel_remaining));
    put_u64(payload + 8, figures.runtime_signature);
    put_u64(payload + 16, figures.total_memory_usage);
    put_u64(payload + 24, static_cast<uint64_t>(figures.curr_memory_usage));
    put_u64(payload + 32, static_cast<uint64_t>(figures.max_memory_usage));
    size_t size = kFiguresSize;
    if (seconds) {
        std::memcpy(payload + size, &*seconds, sizeof(double));
        size += sizeof(double);
    }
    write(tag, payload, size);
}

void RecordWriter::message(RecordTag tag, std::string_view text) const {
    write(tag, text.data(), text.size());
}

// The reader keeps only the size, the first word; the alignment is carried in the stream but not
// decoded.
void RecordWriter::memory_refused(uint64_t size, uint64_t align) const {
    char payload[16];
    put_u64(payload, size);
    put_u64(payload + 8, align);
    write(RecordTag::MemoryRefused, payload, sizeof payload);
}

void RecordWriter::phases(std::optional<double> setup_seconds,
                          std::optional<double> search_seconds) const {
    // The record has a fixed size, so NaN stands for an absent time, and read_records leaves the
    // matching optional empty when it meets one.
    double seconds[2] = {setup_seconds.value_or(std::nan("")),
                         search_seconds.value_or(std::nan(""))};
    write(RecordTag::Phases, seconds, sizeof seconds);
}

void RecordWriter::report_length(uint64_t index, uint64_t length) const {
    char payload[16];
    put_u64(payload, index);
    put_u64(payload + 8, length);
    write(RecordTag::ReportLength, payload, sizeof payload);
}

void RecordWriter::flips(uint64_t flips) const {
    char payload[8];
    put_u64(payload, flips);
    write(RecordTag::Flips, payload, sizeof payload);
}

void RecordWriter::residue(const CallResidue &residue) const {
    char payload[kResidueSize];
    put_u64(payload, static_cast<uint64_t>(residue.live_bytes_before));
    put_u64(payload + 8, static_cast<uint64_t>(residue.live_bytes_after));
    put_u64(payload + 16, residue.threads_before);
    put_u64(payload + 24, residue.threads_after);
    put_u64(payload + 32, residue.child_processes_before);
    put_u64(payload + 40, residue.child_processes_after);
    put_u64(payload + 48, residue.error_message_bytes);
    // One bit per flag: a missing message of a returned error gives 1 | 4 = 5. The reader tests
    // the same three bits.
    payload[56] = static_cast<char>((residue.error_message_missing ? 1 : 0) |
                                    (residue.error_message_not_utf8 ? 2 : 0) |
                                    (residue.error_returned ? 4 : 0));
    write(RecordTag::Residue, payload, sizeof payload);
}

// A payload too short for its tag is skipped without an error, and so is an unknown tag, as the
// length alone leads to the next record. When a kind repeats, the later record replaces the
// earlier one, except for reports, which accumulate, and the wrong length, where the first stays.
ChildRecords read_records(std::string_view stream) {
    ChildRecords records;
    size_t at = 0;
    // at never passes the end of the stream, so this unsigned subtraction cannot wrap.
    while (stream.size() - at >= kHeaderSize) {
        auto tag = static_cast<RecordTag>(stream[at]);
        uint64_t size = read_u64(stream.data() + at + 1);
        // Compares the length with what is left instead of adding it to at, because a huge length
        // could overflow the sum and pass the test.
        if (stream.size() - at - kHeaderSize < size) break;
        const char *payload = stream.data() + at + kHeaderSize;
        bool has_figures = size >= kFiguresSize;
        switch (tag) {
            case RecordTag::SetupFailed:
                records.setup_failed = true;
                records.error = std::string(payload, size);
                break;
            case RecordTag::Before:
                if (has_figures) records.before = read_figures(payload);
                break;
            case RecordTag::Report:
                // At the cap the report is dropped and only the flag is set; decoding goes on, so
                // records after it still count.
                if (records.reports.size() == kMostReports)
                    records.too_many_reports = true;
                else
                    records.reports.emplace_back(payload, payload + size);
                break;
            case RecordTag::Error:
                records.error = std::string(payload, size);
                break;
            case RecordTag::After:
                // Both the figures and the seconds must be there, so that call_seconds is set only
                // together with the figures of a finished call.
                if (has_figures && size >= kFiguresSize + sizeof(double)) {
                    records.after = read_figures(payload);
                    double seconds = 0;
                    std::memcpy(&seconds, payload + kFiguresSize, sizeof seconds);
                    records.call_seconds = seconds;
                }
                break;
            // Fills the same field as After but leaves call_seconds empty, which is how an exit
            // during the call is told from a return.
            case RecordTag::AtExit:
                if (has_figures) records.after = read_figures(payload);
                break;
            case RecordTag::MemoryRefused:
                if (size >= 8) records.refused_bytes = read_u64(payload);
                break;
            case RecordTag::ReportLength:
                // Only the first wrong length is kept.
                if (size >= 16 && !records.wrong_length)
                    records.wrong_length =
                        ChildRecords::WrongLength{read_u64(payload), read_u64(payload + 8)};
                break;
            case RecordTag::Phases:
                // Copied with memcpy since the payload may start at an address not aligned for a
                // double.
                if (size >= 2 * sizeof(double)) {
                    double seconds[2];
                    std::memcpy(seconds, payload, sizeof seconds);
                    if (!std::isnan(seconds[0])) records.setup_seconds = seconds[0];
                    if (!std::isnan(seconds[1])) records.search_seconds = seconds[1];
                }
                break;
            case RecordTag::Flips:
                if (size >= 8) records.counted_flips = read_u64(payload);
                break;
            case RecordTag::Residue:
                if (size >= kResidueSize) {
                    CallResidue residue;
                    residue.live_bytes_before = static_cast<int64_t>(read_u64(payload));
                    residue.live_bytes_after = static_cast<int64_t>(read_u64(payload + 8));
                    residue.threads_before = read_u64(payload + 16);
                    residue.threads_after = read_u64(payload + 24);
                    residue.child_processes_before = read_u64(payload + 32);
                    residue.child_processes_after = read_u64(payload + 40);
                    residue.error_message_bytes = read_u64(payload + 48);
                    residue.error_message_missing = (payload[56] & 1) != 0;
                    residue.error_message_not_utf8 = (payload[56] & 2) != 0;
                    residue.error_returned = (payload[56] & 4) != 0;
                    records.residue = residue;
                }
                break;
        }
        // Reached for skipped records as well; the length check above keeps at within the stream.
        at += kHeaderSize + size;
    }
    return records;
}

}  // namespace velk::host
