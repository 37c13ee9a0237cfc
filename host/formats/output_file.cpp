#include "host/formats/output_file.h"
#include "host/formats/input_error.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace velk::host {

namespace {

// Takes the error as an argument because close and unlink during cleanup can overwrite errno
// before the message is built.
[[noreturn]] void fail(const std::string &path, const std::string &what, int error) {
    throw OutputError("cannot write " + path + ": " + what + ": " + std::strerror(error) + ".");
}

[[noreturn]] void refuse(const std::string &path, const std::string &why) {
    throw OutputError("cannot write " + path + ": " + why + ".");
}

std::string folder_of(const std::string &path) {
    // "out.txt" gives ".", "/out.txt" gives "/" and "/a/out.txt" gives "/a".
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_in_folder(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The kernel's rule for following a link in a sticky folder that everyone
// may write (fs.protected_symlinks): only a link of the follower's or of
// the folder's owner, since anyone else could have planted it there to
// lead a write elsewhere. velk keeps the rule whether the system enforces
// it or not.
void check_link_may_be_followed(const std::string &path, const std::string &link,
                                const struct stat &link_status) {
    struct stat folder {};
    std::string where = folder_of(link);
    if (stat(where.c_str(), &folder) != 0) return;  // then readlink found no link either
    bool open_to_all = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    if (!open_to_all || link_status.st_uid == geteuid() || link_status.st_uid == folder.st_uid)
        return;
    refuse(path, "it leads through the symbolic link " + link + ", which user " +
                     std::to_string(link_status.st_uid) + " owns in the sticky folder " + where +
                     " that everyone may write; velk follows such a link only when you or the "
                     "folder's owner own it, as the kernel does");
}

// The path a chain of symbolic links at `path` ends at (the path itself
// when it is no link); a link may lead to a path that does not exist yet.
std::string final_target(const std::string &path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
        std::vector<char> target(PATH_MAX + 1);
        ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return current;
        check_link_may_be_followed(path, current, status);
        std::string next(target.data(), static_cast<size_t>(length));
        if (next.front() != '/') {
            size_t slash = current.rfind('/');
            if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    fail(path, "cannot follow its symbolic links", ELOOP);
}

bool written_in_place(const struct stat &status) {
    // A rename over one of these would put a regular file in its place, and the content would
    // never reach the device or the reader.
    return S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
           S_ISBLK(status.st_mode);
}

// A descriptor's name (/dev/stdout, /proc/self/fd/N), whose links do not
// lead to a path that a rename could replace: the kernel's open follows
// them, under its own rules.
bool names_a_descriptor(const std::string &path) {
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// A file with other hard links is one file under several names: a rename
// would split it, and a write in place can be cut short (a full disk, a
// file-size limit, a kill) and leave part of a file under every name.
void refuse_other_links(const std::string &path, const struct stat &status) {
    if (S_ISREG(status.st_mode) && status.st_nlink > 1)
        refuse(path, "it has " + std::to_string(status.st_nlink - 1) + " other hard link" +
                         (status.st_nlink > 2 ? "s" : "") +
                         ", and a file under several names cannot be replaced whole: remove the "
                         "other names, or write to a new path");
}

[[noreturn]] void interrupted(const std::string &path) {
    throw OutputInterrupted("cannot write " + path + ": interrupted by a signal.");
}

void write_all(int fd, std::string_view content, const std::string &path) {
    const char *data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) interrupted(path);
        if (written <= 0) fail(path, "writing failed", written < 0 ? errno : EIO);
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// The signals that end velk and may be caught: held back while a temporary
// file exists, so that none ends velk with the file left behind.
const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,
                              SIGUSR2, SIGXCPU, SIGPROF, SIGVTALRM, SIGIO,   SIGPWR};

// Holds the ending signals back for its lifetime; one that came meanwhile
// takes effect when it ends. An ignored one (SIGHUP under nohup) stays
// ignored: held back, it would be kept pending instead of dropped.
class HeldSignals {
public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal_number : kEndingSignals) {
            struct sigaction action {};
            if (sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
                continue;
            sigaddset(&held, signal_number);
        }
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals &) = delete;
    HeldSignals &operator=(const HeldSignals &) = delete;

    // A signal that was not held back before came meanwhile.
    bool signal_pending() const {
        sigset_t pending;
        sigpending(&pending);
        for (int signal_number : kEndingSignals)
            if (sigismember(&pending, signal_number) == 1 &&
                sigismember(&previous_, signal_number) != 1)
                return true;
        return false;
    }

private:
    sigset_t previous_;
};

// Opens `target` write-only and writes it whole; a wait to open it (a FIFO
// without a reader) or to write it that a signal breaks is an interrupt.
// Messages name `path`, the path given.
void write_in_place(const std::string &path, const std::string &target, std::string_view content) {
    int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == EINTR) interrupted(path);
    if (fd < 0) fail(path, "cannot open it", errno);
    try {
        write_all(fd, content, path);
    } catch (...) {
        close(fd);
        throw;
    }
    if (close(fd) != 0) fail(path, "writing failed", errno);
}

// Temporary files are named for their target, their host and the process
// that writes them: ".NAME.velk-tmp-HOST-PID-XXXXXX" beside the target, so
// that a later write of the same target on the same host can tell which
// were left by a process that is gone (SIGKILL, a power cut).
struct TemporaryName {
    std::string prefix;   // the folder and ".NAME.velk-tmp-HOST-"
    std::string pattern;  // the prefix, "PID-XXXXXX"
};

std::string host_word() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "host";
    std::string word;
    for (const char *c = name; *c != '\0'; ++c)
        word += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
    return word.empty() ? "host" : word;
}

TemporaryName temporary_name(const std::string &target) {
    std::string name = name_in_folder(target);
    std::string owner = host_word();
    std::string pid = std::to_string(getpid());
    // Within NAME_MAX: a long name gives up its end, a long host name too.
    constexpr size_t kMostName = 255;
    size_t fixed = std::strlen("..velk-tmp--") + pid.size() + std::strlen("-XXXXXX");
    if (owner.size() > 64) owner.resize(64);
    if (name.size() + owner.size() + fixed > kMostName)
        name.resize(kMostName - owner.size() - fixed);
    std::string prefix = folder_of(target) + "/." + name + ".velk-tmp-" + owner + "-";
    return {prefix, prefix + pid + "-XXXXXX"};
}

// Removes the temporary files that earlier velk processes of this host,
// now gone, left for this target: regular files of this user, with one
// name, named as temporary_name names them with a process that no longer
// exists. Best effort: what cannot be examined is left alone.
void remove_stale_temporaries(const TemporaryName &name) {
    std::string folder = folder_of(name.prefix);
    std::string start = name_in_folder(name.prefix);
    DIR *entries = opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent *entry = readdir(entries)) {
        std::string_view file = entry->d_name;
        if (file.substr(0, start.size()) != start) continue;
        std::string_view rest = file.substr(start.size());
        size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string_view::npos || rest.size() != dash + 7) continue;
        std::string_view pid_text = rest.substr(0, dash);
        if (pid_text.find_first_not_of("0123456789") != std::string_view::npos ||
            pid_text.size() > 9)
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(std::string(pid_text)));
        if (pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH) continue;
        std::string path = folder + "/" + std::string(file);
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != geteuid() || status.st_nlink != 1)
            continue;
        unlink(path.c_str());
    }
    closedir(entries);
}

void replace_whole(const std::string &path, const std::string &target, const struct stat *existing,
                   std::string_view content) {
    TemporaryName name = temporary_name(target);
    remove_stale_temporaries(name);
    std::vector<char> temporary(name.pattern.begin(), name.pattern.end());
    temporary.push_back('\0');
    HeldSignals held;
    int fd = mkstemp(temporary.data());
    if (fd < 0) fail(path, "cannot create a temporary file beside it", errno);
    auto discard = [&](const char *what, int error) {
        close(fd);
        unlink(temporary.data());
        fail(path, what, error);
    };
    // A file replaced keeps its owner and group where velk may set them
    // (as root; otherwise a file velk may replace is mostly its own), then
    // its mode, which a change of owner may have cleared bits of; a new one
    // gets the usual mode under the umask (mkstemp makes it private).
    mode_t mode;
    if (existing != nullptr) {
        if (fchown(fd, existing->st_uid, existing->st_gid) != 0 && errno != EPERM)
            discard("cannot give the temporary file the owner of the file", errno);
        mode = existing->st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) discard("cannot set the mode of the temporary file", errno);
    try {
        write_all(fd, content, path);
    } catch (...) {
        close(fd);
        unlink(temporary.data());
        throw;
    }
    if (close(fd) != 0) {
        int error = errno;
        unlink(temporary.data());
        fail(path, "writing failed", error);
    }
    if (held.signal_pending()) {
        unlink(temporary.data());
        interrupted(path);  // the signal takes effect as `held` ends
    }
    if (rename(temporary.data(), target.c_str()) != 0) {
        int error = errno;
        unlink(temporary.data());
        fail(path, "cannot move the temporary file into place", error);
    }
}

// What writing `path` writes: in place, a descriptor's name or a device,
// FIFO or socket; otherwise the path its links lead to, replaced whole,
// and the file there, if any. Refuses a link the kernel would not follow,
// a folder, and a file with other hard links.
struct Destination {
    bool in_place = false;
    std::string target;
    std::optional<struct stat> existing;
};

Destination destination_of(const std::string &path) {
    Destination destination;
    if (names_a_descriptor(path)) return {true, path, std::nullopt};
    // The links first, each without following it, so that a link the
    // kernel would refuse is refused by velk's words.
    destination.target = final_target(path);
    struct stat status {};
    if (stat(destination.target.c_str(), &status) != 0) {
        if (errno != ENOENT) fail(path, "cannot examine it", errno);
        return destination;
    }
    destination.in_place = written_in_place(status);
    if (destination.in_place) return destination;
    if (S_ISDIR(status.st_mode)) fail(path, "it is a folder", EISDIR);
    refuse_other_links(path, status);
    destination.existing = status;
    return destination;
}

}  // namespace

void write_output_file(const std::string &path, std::string_view content) {
    Destination destination = destination_of(path);
    if (destination.in_place) {
        write_in_place(path, destination.target, content);
        return;
    }
    replace_whole(path, destination.target, destination.existing ? &*destination.existing : nullptr,
                  content);
}

void check_output_file(const std::string &path) {
    Destination destination = destination_of(path);
    if ((destination.in_place || destination.existing) &&
        access(destination.target.c_str(), W_OK) != 0)
        refuse(path, std::strerror(errno));
    if (destination.in_place) return;
    std::string folder = folder_of(destination.target);
    if (access(folder.c_str(), W_OK) != 0)
        refuse(path, "its folder " + folder + " cannot be written (" +
                         std::string(std::strerror(errno)) + ")");
}

void write_standard_output(std::string_view content) {
    // Cleared so that a short write that sets no errno is not blamed on an older error.
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size())
        throw OutputError(std::string("cannot write standard output: ") +
                          (errno != 0 ? std::strerror(errno) : "a write failed") + ".");
}

void flush_standard_output() {
    errno = 0;
    // ferror also catches a write that failed earlier, which this flush alone might not report.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        throw OutputError(std::string("cannot write standard output: ") +
                          (errno != 0 ? std::strerror(errno) : "a write failed") + ".");
}

}  // namespace velk::host
