#include "host/campaigns/resume_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/campaigns/result_file.h"
#include "host/formats/input_error.h"
#include "host/formats/output_file.h"

namespace velk::host {

namespace {

InputError system_error(const std::string &what) {
    return InputError(what + ": " + std::strerror(errno) + ".");
}

bool looks_compressed(std::string_view content) {
    return content.substr(0, 2) == "\x1f\x8b" || content.substr(0, 6) == std::string_view(
                                                                             "\xfd"
                                                                             "7zXZ\0",
                                                                             6);
}

std::string text_field(const nlohmann::json &line, const char *name) {
    auto field = line.find(name);
    return field != line.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// Lines of another module or budget would mix two campaigns in one file.
void check_same_campaign(const ResultLine &line, const CampaignIdentity &identity,
                         const std::string &path) {
    std::string module = text_field(line.value, "module");
    if (!module.empty() && module != identity.module_path)
        throw InputError(line.where + " holds a result of the module " + module + ", not of " +
                         identity.module_path +
                         ": resume with the same module, or name another file than " + path + ".");
    std::string build = text_field(line.value, "module_sha256");
    if (!build.empty() && !identity.module_sha256.empty() && build != identity.module_sha256)
        throw InputError(line.where + " holds a result of another build of " + module + " (" +
                         build + "): name another file than " + path + ".");
    auto budget = line.value.find("fuel_budget");
    if (identity.fuel && budget != line.value.end() && budget->is_number_integer() &&
        budget->get<int64_t>() != *identity.fuel)
        throw InputError(line.where + " holds a result of the budget " + budget->dump() + ", not " +
                         std::to_string(*identity.fuel) +
                         ": resume with the same --fuel, or name another file than " + path + ".");
}

}  // namespace

ResumeFile::ResumeFile(const std::string &path, const CampaignIdentity &identity) : path_(path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0) throw system_error("cannot open the result file " + path);
    try {
        read_existing(identity);
    } catch (...) {
        close(fd_);
        throw;
    }
}

void ResumeFile::read_existing(const CampaignIdentity &identity) {
    const std::string &path = path_;
    struct stat status {};
    if (fstat(fd_, &status) != 0) throw system_error("cannot read the result file " + path);
    std::string content;
    if (S_ISREG(status.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in && !in.eof()) throw system_error("cannot read the result file " + path);
        content = text.str();
    }
    if (looks_compressed(content))
        throw InputError("the result file " + path + " is compressed: resume into a plain file.");
    ResultLines lines = parse_result_lines(content, path);
    for (const ResultLine &line : lines.lines) {
        check_same_campaign(line, identity, path);
        done_.insert(result_pair_key(line.value, line.where));
    }
    lines_kept_ = lines.lines.size();
    if (lines.last_line_cut) {
        dropped_line_ = 1;
        for (size_t i = 0; i < lines.whole_bytes; ++i) dropped_line_ += content[i] == '\n';
        if (ftruncate(fd_, static_cast<off_t>(lines.whole_bytes)) != 0)
            throw system_error("cannot cut the last line off the result file " + path);
    } else if (!content.empty() && content.back() != '\n') {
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
    while (left > 0) {
        ssize_t written = write(fd_, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0)
            throw OutputError("cannot write to the result file " + path_ + ": " +
                              std::strerror(errno) + ".");
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace velk::host
