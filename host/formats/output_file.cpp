#include "host/formats/output_file.h"
#include "host/formats/input_error.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velk::host {

namespace {

[[noreturn]] void fail(const std::string &path, const std::string &what, int error) {
    throw OutputError("cannot write " + path + ": " + what + ": " + std::strerror(error) + ".");
}

// The path a chain of symbolic links at `path` ends at (the path itself
// when it is no link); a link may lead to a path that does not exist yet.
std::string final_target(const std::string &path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::vector<char> target(PATH_MAX + 1);
        ssize_t length = readlink(current.c_str(), target.data(), target.size() - 1);
        if (length < 0) return current;
        std::string next(target.data(), static_cast<size_t>(length));
        if (next.front() != '/') {
            size_t slash = current.rfind('/');
            if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
        }
        current = next;
    }
    fail(path, "cannot follow its symbolic links", ELOOP);
}

std::string folder_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool written_in_place(const struct stat &status) {
    return S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) ||
           S_ISBLK(status.st_mode);
}

void write_all(int fd, std::string_view content, const std::string &path) {
    const char *data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(path, "writing failed", written < 0 ? errno : EIO);
        data += written;
        left -= static_cast<size_t>(written);
    }
}

// Holds SIGINT and SIGTERM back for its lifetime; one that came meanwhile
// takes effect when it ends.
class HeldInterrupts {
public:
    HeldInterrupts() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldInterrupts() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    HeldInterrupts(const HeldInterrupts &) = delete;
    HeldInterrupts &operator=(const HeldInterrupts &) = delete;

    bool interrupt_pending() const {
        sigset_t pending;
        sigpending(&pending);
        return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
    }

private:
    sigset_t previous_;
};

// Opens `path` with `extra_flags` beside write-only and writes it whole.
void write_opened(const std::string &path, std::string_view content, int extra_flags) {
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | extra_flags);
    if (fd < 0) fail(path, "cannot open it", errno);
    try {
        write_all(fd, content, path);
    } catch (...) {
        close(fd);
        throw;
    }
    if (close(fd) != 0) fail(path, "writing failed", errno);
}

void write_in_place(const std::string &path, std::string_view content) {
    write_opened(path, content, 0);
}

// Rewrites a regular file's content where it is, as cp does to an
// existing target.
void write_in_place_truncated(const std::string &path, std::string_view content) {
    HeldInterrupts held;
    write_opened(path, content, O_TRUNC);
}

void replace_whole(const std::string &path, const std::string &target, const struct stat *existing,
                   std::string_view content) {
    std::string pattern = target + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    HeldInterrupts held;
    int fd = mkstemp(name.data());
    if (fd < 0) fail(path, "cannot create a temporary file beside it", errno);
    auto discard = [&](const char *what, int error) {
        close(fd);
        unlink(name.data());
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
        unlink(name.data());
        throw;
    }
    if (close(fd) != 0) {
        int error = errno;
        unlink(name.data());
        fail(path, "writing failed", error);
    }
    if (held.interrupt_pending()) {
        unlink(name.data());
        return;  // the signal takes effect as `held` ends
    }
    if (rename(name.data(), target.c_str()) != 0) {
        int error = errno;
        unlink(name.data());
        fail(path, "cannot move the temporary file into place", error);
    }
}

// A path to write in place: a device, FIFO or socket, or a descriptor's
// name (/dev/stdout, /proc/self/fd/N), whose links do not lead to a path
// that a rename could replace.
bool in_place(const std::string &path, const struct stat &status) {
    return written_in_place(status) || path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

}  // namespace

void write_output_file(const std::string &path, std::string_view content) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT) fail(path, "cannot examine it", errno);
        // A new path, or a symbolic link to one.
        replace_whole(path, final_target(path), nullptr, content);
        return;
    }
    if (in_place(path, status)) {
        write_in_place(path, content);
        return;
    }
    if (S_ISDIR(status.st_mode)) fail(path, "it is a folder", EISDIR);
    // A file with other hard links is one file under several names: a
    // rename would split it, leaving the old content under the others.
    if (status.st_nlink > 1) {
        write_in_place_truncated(path, content);
        return;
    }
    replace_whole(path, final_target(path), &status, content);
}

void check_output_file(const std::string &path) {
    auto refuse = [&](const std::string &why) {
        throw OutputError("cannot write " + path + ": " + why + ".");
    };
    struct stat status {};
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) refuse("it is a folder");
        if (access(path.c_str(), W_OK) != 0) refuse(std::strerror(errno));
        if (in_place(path, status)) return;
    } else if (errno != ENOENT) {
        refuse(std::strerror(errno));
    }
    std::string target = final_target(path);
    std::string folder = folder_of(target);
    if (access(folder.c_str(), W_OK) != 0)
        refuse("its folder " + folder + " cannot be written (" + std::string(std::strerror(errno)) +
               ")");
}

void write_standard_output(std::string_view content) {
    errno = 0;
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size())
        throw OutputError(std::string("cannot write standard output: ") +
                          (errno != 0 ? std::strerror(errno) : "a write failed") + ".");
}

void flush_standard_output() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        throw OutputError(std::string("cannot write standard output: ") +
                          (errno != 0 ? std::strerror(errno) : "a write failed") + ".");
}

}  // namespace velk::host
