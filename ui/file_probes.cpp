#include "ui/file_probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace {

// O_NONBLOCK keeps a FIFO from blocking the probe; the descriptor is then
// checked to be a regular file before anyone reads from it.
bool ProbeOpen(const std::string& path, int flags) {
    // Opening a device can act on it (a tape rewinds); what is there already
    // must be a regular file before it is opened at all.
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) return false;
    // 0666 before the umask, as any new document file gets.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) return false;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace

bool ProbeReadFile(const std::string& path) {
    return ProbeOpen(path, O_RDONLY);
}

bool ProbeWriteFile(const std::string& path) {
    return ProbeOpen(path, O_WRONLY);
}

bool ProbeCreateFile(const std::string& path) {
    return ProbeOpen(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool IsSameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    std::error_code error;
    const std::filesystem::path normalFirst = std::filesystem::weakly_canonical(first, error);
    if (error) return false;
    const std::filesystem::path normalSecond = std::filesystem::weakly_canonical(second, error);
    if (error) return false;
    return normalFirst == normalSecond;
}
