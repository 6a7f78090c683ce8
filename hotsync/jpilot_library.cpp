// J-Pilot keeps its install queue as a text file of absolute paths, one a
// line, which it works through at the next sync.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "hotsync/install_library.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultUserName = "J-Pilot";

// JPILOT_HOME wins when set and non-empty, else HOME; with neither the empty path results, which
// GetUserCount takes as no user.
fs::path JPilotFolder() {
    const char* jpilotHome = std::getenv("JPILOT_HOME");
    if (jpilotHome != nullptr && jpilotHome[0] != '\0') return fs::path(jpilotHome) / ".jpilot";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return fs::path(home) / ".jpilot";
    return fs::path();
}

// jpilot.rc holds "name value" lines; the Palm user's name is "user".
std::string ReadUserName(const fs::path& folder) {
    // Only lines starting with exactly "user " count, lines over 1024 bytes are skipped, and the
    // first usable one wins. Trailing CR, spaces and tabs are cut but leading ones kept: "user
    // Ann \r" gives " Ann". A name that would not fit a kUserNameBufferSize buffer with its NUL is
    // passed over.
    std::ifstream rc(folder / "jpilot.rc");
    std::string line;
    while (rc && std::getline(rc, line)) {
        if (line.size() > 1024 || line.compare(0, 5, "user ") != 0) continue;
        std::string name = line.substr(5);
        while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (!name.empty() && name.size() < static_cast<std::size_t>(kUserNameBufferSize)) return name;
    }
    return kDefaultUserName;
}

class CJPilotInstallLibrary : public IInstallLibrary {
public:
    // Re-reads jpilot.rc at every call, so a changed name is seen; the name is cleared first so
    // none remains once the folder is gone.
    std::int32_t GetUserCount() override {
        const fs::path folder = JPilotFolder();
        std::error_code error;
        iUserName.clear();
        if (folder.empty() || !fs::is_directory(folder, error)) return 0;
        iUserName = ReadUserName(folder);
        return 1;
    }

    std::int32_t GetUserName(std::int32_t index, char* name, std::int32_t* size) override {
        if (name == nullptr || size == nullptr || *size <= 0) return -1;
        name[0] = '\0';
        // A name not yet read is fetched through GetUserCount here, so this works without a prior
        // count.
        if (index != 0 || (iUserName.empty() && GetUserCount() == 0)) return -1;
        // A name that fills the buffer exactly fails rather than being cut.
        if (iUserName.size() >= static_cast<std::size_t>(*size)) return -1;
        iUserName.copy(name, iUserName.size());
        name[iUserName.size()] = '\0';
        return 0;
    }

    std::int32_t InstallFile(const char* userName, const char* filePath) override {
        if (userName == nullptr || filePath == nullptr) return kInstallUnknownUser;
        // Re-reads the folder and name, so a request for a name that has since changed fails as
        // unknown.
        if (GetUserCount() != 1 || iUserName != userName) return kInstallUnknownUser;
        std::error_code error;
        // The queued line must name the very file written: "dir/.." taken
        // away as text would name another file when dir is a link.
        const fs::path file = fs::canonical(filePath, error);
        if (error || !fs::is_regular_file(file, error)) return kInstallCannotReadFile;
        const std::string line = file.string();
        // A line break in the path would split it into two queue lines.
        if (line.find('\n') != std::string::npos) return kInstallCannotReadFile;

        const fs::path queue = JPilotFolder() / "jpilot_to_install";
        // The whole queue is read before appending; a line already equal to the path counts as
        // queued and nothing is written, so the queue holds no duplicates.
        bool endsWithLineBreak = true;
        {
            std::ifstream in(queue, std::ios::binary);
            std::string queued;
            char last = '\n';
            while (in && std::getline(in, queued)) {
                if (queued == line) return kInstallOk;
            }
            // When the queue's last byte is not a line break, one is written first so the new path
            // does not join the last line. A missing or empty queue leaves endsWithLineBreak true.
            std::ifstream tail(queue, std::ios::binary | std::ios::ate);
            if (tail && tail.tellg() > 0) {
                tail.seekg(-1, std::ios::end);
                tail.get(last);
                endsWithLineBreak = last == '\n';
            }
        }
        std::ofstream out(queue, std::ios::binary | std::ios::app);
        if (!out) return kInstallCannotWriteQueue;
        if (!endsWithLineBreak) out << '\n';
        out << line << '\n';
        // Flushing before the state check lets a failed write show up as kInstallCannotWriteQueue.
        out.flush();
        return out ? kInstallOk : kInstallCannotWriteQueue;
    }

private:
    std::string iUserName;
};

}  // namespace

std::unique_ptr<IInstallLibrary> CreateJPilotInstallLibrary() {
    return std::make_unique<CJPilotInstallLibrary>();
}
