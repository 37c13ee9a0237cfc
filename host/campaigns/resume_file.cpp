/*
 * Opens a campaign's result file, locks it, reads back what it holds and then appends to it, all
 * through one descriptor. The constructor checks in a fixed order: a regular file, the lock, then
 * the content. Reading fills the set of pairs done, the earlier figures and the number of a
 * dropped line, and it repairs the file's end so that the next line appended starts on its own. A
 * failure on the way closes the descriptor and so gives up the lock.
 */
#include "host/campaigns/resume_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>

#include "host/campaigns/result_file.h"
#include "host/formats/escaped_text.h"
#include "host/formats/input_error.h"
#include "host/formats/output_file.h"
#include "host/run/solve_status.h"

namespace velk::host {

namespace {

// errno is read here, so this has to be built straight after the call that failed, before another
// call can change it.
OutputError system_error(const std::string &what) {
    return OutputError(what + ": " + std::strerror(errno) + ".");
}

// substr clips to what there is, so content shorter than a signature just compares unequal. The
// second signature holds a zero byte, hence the explicit length of 6, and it is split into two
// literals because the 7 would otherwise be read as part of the hex escape.
bool looks_compressed(std::string_view content) {
    return content.substr(0, 2) == "\x1f\x8b" || content.substr(0, 6) == std::string_view(
                                                                             "\xfd"
                                                                             "7zXZ\0",
                                                                             6);
}

// The option that sets each field of campaign_fields, for the refusal.
const char *setting_of(const std::string &field) {
    // A field not listed here falls through to the general hint at the end, so a field added to
    // campaign_fields needs a line of its own to get a precise one.
    if (field == "module") return "the same --module";
    if (field == "module_sha256") return "the same build of the module";
    if (field == "counting_sha256") return "the same build of the module's counting build";
    if (field == "velk") return "the same build of velk";
    if (field == "fuel_budget") return "the same --fuel";
    if (field == "memory_limit") return "the same --memory-limit";
    if (field == "timeout") return "the same --timeout";
    if (field == "cpu_limit") return "the same --cpu-limit";
    if (field == "solver_command") return "the same --solver-command";
    if (field == "solver_sha256") return "the same build of the solver program";
    if (field == "solver_files_sha256") return "the same files the solver command names, unchanged";
    if (field == "hyperparameters") return "the same --hyperparameters";
    return "the same settings";
}

std::string shown(const nlohmann::json &value) {
    if (value.is_null()) return "none";
    return escaped(value.is_string() ? value.get<std::string>() : value.dump());
}

// Lines of another module, build or setting would mix two campaigns in
// one file.
void check_same_campaign(const ResultLine &line, const nlohmann::ordered_json &campaign,
                         const std::string &path) {
    for (const auto &[name, expected] : campaign.items()) {
        auto found = line.value.find(name);
        // A field the line lacks compares as null, so it agrees with a campaign whose own value is
        // null and differs from any other. The conditional yields a temporary, whose life the
        // reference extends.
        const nlohmann::json &actual = found == line.value.end() ? nlohmann::json() : *found;
        if (actual == nlohmann::json(expected)) continue;
        throw InputError(line.where + " is of another campaign: its " + name + " is " +
                         shown(actual) + ", not " + shown(expected) + ": resume with " +
                         setting_of(name) + ", or name another file than " + path + ".");
    }
}

}  // namespace

ResumeFile::ResumeFile(const std::string &path, const CampaignIdentity &identity,
                       const std::function<void(const ResultLine &)> &check_line)
    : path_(path) {
    // Without blocking on a FIFO or taking a terminal: what is not a regular
    // file is refused below, before a byte is read or written.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd_ < 0) throw system_error("cannot open the result file " + path);
    // The destructor does not run for an object whose constructor throws, so the catch below has
    // to close the descriptor itself.
    try {
        struct stat status {};
        if (fstat(fd_, &status) != 0) throw system_error("cannot examine the result file " + path);
        // A FIFO or device would take the lines and keep none of them.
        if (!S_ISREG(status.st_mode))
            throw OutputError("the result file " + path +
                              " is not a regular file: --resume keeps the lines in a file, to "
                              "read them back when resumed.");
        // F_SETFL replaces the status flags: this turns O_NONBLOCK off again and must repeat
        // O_APPEND, which would otherwise be lost.
        if (fcntl(fd_, F_SETFL, O_APPEND) != 0)
            throw system_error("cannot open the result file " + path);
        // A record lock, which belongs to this process alone: the solve
        // children forked meanwhile never hold it, so it ends with velk,
        // even when velk is killed while they are still dying. (Closing
        // any descriptor of the file in this process would release it:
        // the file is read through this descriptor only.)
        struct flock whole {};
        // The start and length stay zero, and a length of zero locks to the end of the file
        // however far it grows.
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // F_SETLK fails at once instead of waiting for the holder. Locking before the read keeps
        // another campaign from appending between the read and this one's first line.
        if (fcntl(fd_, F_SETLK, &whole) != 0) {
            if (errno == EACCES || errno == EAGAIN)
                throw OutputError("the result file " + path +
                                  " is in use by another velk batch --resume: let that one "
                                  "finish, or name another file.");
            throw system_error("cannot lock the result file " + path);
        }
        read_existing(identity, check_line);
    } catch (...) {
        close(fd_);
        throw;
    }
}

void ResumeFile::read_existing(const CampaignIdentity &identity,
                               const std::function<void(const ResultLine &)> &check_line) {
    const std::string &path = path_;
    std::string content;
    char buffer[1 << 16];
    for (off_t offset = 0;;) {
        // pread takes its own offset and leaves the file position alone; an interrupted read is
        // tried again at the same offset.
        ssize_t got = pread(fd_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw system_error("cannot read the result file " + path);
        if (got == 0) break;
        content.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    if (looks_compressed(content))
        throw InputError("the result file " + path + " is compressed: resume into a plain file.");
    ResultLines lines = parse_result_lines(content, path);
    nlohmann::ordered_json campaign = campaign_fields(identity);
    // A file velk appended to holds one line per pair: a second one, equal
    // or not, was written by something else.
    std::map<std::string, const ResultLine *> first;
    for (const ResultLine &line : lines.lines) {
        check_same_campaign(line, campaign, path);
        if (check_line) check_line(line);
        std::string key = result_pair_key(line.value, line.where);
        // The map points into lines.lines, which does not change while the map is in use. key is
        // copied here, which lets it be moved into done_ below.
        auto [found, added] = first.try_emplace(key, &line);
        if (!added)
            throw InputError(found->second->where + " and line " + std::to_string(line.number) +
                             " are both about the pair (" +
                             escaped(result_instance_name(line.value, line.where)) + ", seed " +
                             escaped(line.value["seed"].get<std::string>()) +
                             "): a resumed file holds one line per pair; keep one of them.");
        done_.insert(std::move(key));
        earlier_figures_.push_back(result_figures(line.value, line.where));
    }
    lines_kept_ = lines.lines.size();
    if (lines.last_line_cut) {
        dropped_line_ = 1;
        // The cut line's number is one more than the line breaks before it: two whole lines ahead
        // of it give 3.
        for (size_t i = 0; i < lines.whole_bytes; ++i) dropped_line_ += content[i] == '\n';
        if (ftruncate(fd_, static_cast<off_t>(lines.whole_bytes)) != 0)
            throw system_error("cannot cut the last line off the result file " + path);
    } else if (!content.empty() && content.back() != '\n') {
        // The last line is whole but lacks its line break. Appending an empty line writes just
        // that break; without it the next result would run on from this one.
        append("");
    }
}

ResumeFile::~ResumeFile() {
    if (fd_ >= 0) close(fd_);
}

void ResumeFile::append(std::string_view line) {
    std::string text(line);
    text += '\n';
    const char *data = text.data();
    size_t left = text.size();
    // The end of the file before the write, to cut back to on a failure.
    off_t before = lseek(fd_, 0, SEEK_END);
    while (left > 0) {
        // A write may take only part of the text, so the loop goes on with the rest.
        ssize_t written = write(fd_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            // ftruncate can overwrite errno, so the write's own error is saved first. When no byte
            // was written there is nothing to cut.
            int error = errno;
            if (before >= 0 && left != text.size()) {
                [[maybe_unused]] int ignored = ftruncate(fd_, before);
            }
            throw OutputError("cannot write to the result file " + path_ + ": " +
                              std::strerror(error) + ".");
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace velk::host
