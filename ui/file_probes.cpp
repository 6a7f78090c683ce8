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

std::string FileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    // Made absolute first: a relative path none of which exists would
    // otherwise stay relative, and "x" and "./x" would differ.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return std::string();
    const std::filesystem::path normal = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::string() : "/" + normal.string();
}

bool IsSameFile(const std::string& first, const std::string& second) {
    const std::string identity = FileIdentity(first);
    return !identity.empty() && identity == FileIdentity(second);
}
