// A file the fuzz targets hand to code that opens paths: an anonymous memory
// file where the kernel offers one (no disk traffic per input), else a
// temporary file removed at exit.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class FuzzFile {
public:
    FuzzFile() {
        iFd = memfd_create("lvd_fuzz_file", 0);
        if (iFd >= 0) {
            iPath = "/proc/self/fd/" + std::to_string(iFd);
            if (access(iPath.c_str(), R_OK) == 0) return;
            close(iFd);
        }
        char pattern[] = "/tmp/lvd_fuzz_file_XXXXXX";
        iFd = mkstemp(pattern);
        if (iFd < 0) {
            std::perror("mkstemp");
            std::abort();
        }
        iPath = pattern;
        iUnlink = true;
    }
    ~FuzzFile() {
        if (iFd >= 0) close(iFd);
        if (iUnlink) unlink(iPath.c_str());
    }

    const char* Path() const { return iPath.c_str(); }

    // The whole file as it stands now, however it was written.
    std::vector<std::uint8_t> ReadAll() const {
        std::vector<std::uint8_t> bytes;
        std::uint8_t chunk[65536];
        for (off_t at = 0;;) {
            const ssize_t n = pread(iFd, chunk, sizeof chunk, at);
            if (n < 0) std::abort();
            if (n == 0) return bytes;
            bytes.insert(bytes.end(), chunk, chunk + n);
            at += n;
        }
    }

    const char* Write(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(iFd, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(iFd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        return iPath.c_str();
    }

private:
    int iFd = -1;
    std::string iPath;
    bool iUnlink = false;
};
