#include "host/formats/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace velk::host {

void write_file_atomically(const std::string &path, std::string_view content) {
    auto fail = [&](const char *what) {
        throw std::runtime_error("cannot write " + path + ": " + what + ": " +
                                 std::strerror(errno) + ".");
    };
    std::string pattern = path + ".tmp.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) fail("cannot create a temporary file beside it");
    // mkstemp makes the file private; give it the usual mode under the umask.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);

    const char *data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            int error = errno;
            close(fd);
            unlink(name.data());
            errno = error;
            fail("writing failed");
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    if (close(fd) != 0) {
        int error = errno;
        unlink(name.data());
        errno = error;
        fail("writing failed");
    }
    if (rename(name.data(), path.c_str()) != 0) {
        int error = errno;
        unlink(name.data());
        errno = error;
        fail("cannot move the temporary file into place");
    }
}

}  // namespace velk::host
