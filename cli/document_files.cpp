/*
 * Identifies a file as a source document or a database from its first bytes, reads a database file
 * whole under a size limit, and formats handheld timestamps as UTC text. Each function opens its
 * own FILE through FilePtr, whose deleter closes it on every return path, and reports failures
 * through the error string rather than by throwing.
 */
#include "cli/document_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "cli/lv_header.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Seconds from 1904-01-01 to 1970-01-01, both UTC.
constexpr std::int64_t kHandheldEpochOffset = 2082844800;

}  // namespace

DocumentKind DetectDocumentKind(const std::string& path, std::string& error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::strerror(errno);
        return DocumentKind::kUnknown;
    }
    // Zero-filled so a short file leaves known bytes; only the first 12 decide a source document,
    // and all 68 are needed for a database.
    unsigned char head[68] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got >= 12) {
        // Little-endian: bytes 01 02 03 04 at offsets 8 to 11 give 0x04030201.
        const std::uint32_t kind =
            static_cast<std::uint32_t>(head[8]) | static_cast<std::uint32_t>(head[9]) << 8 |
            static_cast<std::uint32_t>(head[10]) << 16 | static_cast<std::uint32_t>(head[11]) << 24;
        if (IsSourceDocumentKind(kind)) return DocumentKind::kSource;
    }
    if (got >= 68 && std::memcmp(head + 60, "LeVu", 4) == 0) return DocumentKind::kDatabase;
    error = "neither a source document (.lv) nor a database (.pdb)";
    return DocumentKind::kUnknown;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& image, std::string& error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    // A device or pipe would be read until memory runs out; no database is
    // one, and none reaches 4 GiB, the end of its 32-bit offsets.
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > 0xFFFFFFFFull) {
        error = "larger than any database can be";
        return false;
    }
    image.clear();
    // Reserved from the size seen at open; a file that grows while being read is still taken, up
    // to the check in the loop.
    image.reserve(static_cast<std::size_t>(status.st_size));
    unsigned char chunk[65536];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
        image.insert(image.end(), chunk, chunk + got);
        // A short read means end of file or an error; ferror below tells them apart.
        if (got < sizeof chunk) break;
        if (image.size() > 0xFFFFFFFFull) {  // grew while being read
            error = "larger than any database can be";
            return false;
        }
    }
    if (std::ferror(file.get())) {
        error = "read error";
        return false;
    }
    return true;
}

std::string HandheldDateToIso(std::uint32_t seconds) {
    // A handheld time of 2082844800 becomes Unix time 0 and prints as 1970-01-01T00:00:00Z;
    // smaller values give earlier, negative times.
    const std::time_t unixTime =
        static_cast<std::time_t>(static_cast<std::int64_t>(seconds) - kHandheldEpochOffset);
    std::tm parts{};
    if (gmtime_r(&unixTime, &parts) == nullptr) return "invalid";
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) return "invalid";
    return text;
}
