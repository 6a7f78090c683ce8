// A queue any sync tool can serve: one folder per HotSync user, and in it an
// Install/ folder of databases waiting for that user's next sync.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "hotsync/install_library.h"

namespace {

namespace fs = std::filesystem;

// Answers the folder whose subfolders are the users. XDG_DATA_HOME counts only when it is an
// absolute path, else HOME is used; with neither, the empty path is returned, and every caller
// treats it as no queue at all.
fs::path QueueRoot() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return fs::path(data) / "LVDImport" / "HotSync";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return fs::path(home) / ".local" / "share" / "LVDImport" / "HotSync";
    return fs::path();
}

// Compares sizes first, then reads both files in step in 64 KiB chunks; a failed open, differing
// read counts or differing bytes mean different, and both streams reaching end of file together
// means equal.
bool SameContents(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second) return false;
    std::vector<char> bufferA(64 * 1024);
    std::vector<char> bufferB(64 * 1024);
    while (first && second) {
        first.read(bufferA.data(), static_cast<std::streamsize>(bufferA.size()));
        second.read(bufferB.data(), static_cast<std::streamsize>(bufferB.size()));
        if (first.gcount() != second.gcount()) return false;
        if (!std::equal(bufferA.begin(), bufferA.begin() + first.gcount(), bufferB.begin())) return false;
    }
    return first.eof() && second.eof();
}

class CFolderQueueInstallLibrary : public IInstallLibrary {
public:
    // Rebuilds the cached list on every call. Only subfolders not starting with a dot count, and
    // only names that fit a kUserNameBufferSize buffer with their NUL, so GetUserName never has to
    // cut one. An iteration error ends the scan with the names found so far.
    std::int32_t GetUserCount() override {
        iUsers.clear();
        const fs::path root = QueueRoot();
        std::error_code error;
        if (root.empty() || !fs::is_directory(root, error)) return 0;
        for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            std::error_code kindError;
            const std::string name = it->path().filename().string();
            if (it->is_directory(kindError) && !name.empty() && name[0] != '.' &&
                name.size() < static_cast<std::size_t>(kUserNameBufferSize)) {
                iUsers.push_back(name);
            }
        }
        SortUserNames(iUsers);
        return static_cast<std::int32_t>(iUsers.size());
    }

    // Serves iUsers as the last GetUserCount left it. The buffer is emptied before any check, so
    // every failure leaves it empty; a name that fills the buffer exactly, such as 10 bytes with
    // *size 10, fails rather than being cut.
    std::int32_t GetUserName(std::int32_t index, char* name, std::int32_t* size) override {
        if (name == nullptr || size == nullptr || *size <= 0) return -1;
        name[0] = '\0';
        if (index < 0 || static_cast<std::size_t>(index) >= iUsers.size()) return -1;
        const std::string& user = iUsers[static_cast<std::size_t>(index)];
        if (user.size() >= static_cast<std::size_t>(*size)) return -1;
        user.copy(name, user.size());
        name[user.size()] = '\0';
        return 0;
    }

    // Checks the user, then the source file, then the queue folder, and each failure has its own
    // code.
    std::int32_t InstallFile(const char* userName, const char* filePath) override {
        if (userName == nullptr || filePath == nullptr) return kInstallUnknownUser;
        const std::string user = userName;
        // A user is a folder directly under the root, never a path.
        if (user.empty() || user[0] == '.' || user.find('/') != std::string::npos) return kInstallUnknownUser;
        std::error_code error;
        const fs::path userFolder = QueueRoot() / user;
        // With an empty root, userFolder would be the bare relative path of the user's name, so
        // that case is refused as an unknown user.
        if (QueueRoot().empty() || !fs::is_directory(userFolder, error)) return kInstallUnknownUser;
        const fs::path source(filePath);
        if (!fs::is_regular_file(source, error) || !source.has_filename()) return kInstallCannotReadFile;

        const fs::path installFolder = userFolder / "Install";
        fs::create_directories(installFolder, error);
        if (!fs::is_directory(installFolder, error)) return kInstallCannotWriteQueue;
        const fs::path target = installFolder / source.filename();
        // An existing target counts as queued only when its bytes match; otherwise
        // kInstallNameTaken is returned and the queued file is left as it is.
        if (fs::exists(target, error)) {
            return SameContents(source, target) ? kInstallOk : kInstallNameTaken;
        }

        // Copy beside the target and link it into place: a sync tool never
        // sees half a file, and link refuses to replace one that appeared
        // meanwhile.
        // Its name must not grow with the file's: a name near the file
        // system's limit would leave no room.
        static unsigned serial = 0;
        // The process id and a per-process counter keep two processes, or two calls of one
        // process, from choosing the same temporary name.
        const fs::path temporary =
            installFolder / (".lvdimport-" + std::to_string(static_cast<long>(getpid())) + "-" +
                             std::to_string(++serial) + ".tmp");
        // Clears a leftover of that name from an earlier run, since copy_file with default options
        // fails when its target exists.
        fs::remove(temporary, error);
        if (!fs::copy_file(source, temporary, error) || error) {
            fs::remove(temporary, error);
            return kInstallCannotWriteQueue;
        }
        // link fails when the target exists, so a file that appeared after the exists check is
        // never replaced. The temporary is removed whatever link did, leaving the copy only under
        // the target's name.
        const int linked = ::link(temporary.c_str(), target.c_str());
        fs::remove(temporary, error);
        // A target present now means another writer got there first (kInstallNameTaken); any other
        // failure to link is a write failure.
        if (linked != 0) return fs::exists(target, error) ? kInstallNameTaken : kInstallCannotWriteQueue;
        return kInstallOk;
    }

private:
    // Filled by GetUserCount and read by index in GetUserName; empty until the first GetUserCount.
    std::vector<std::string> iUsers;
};

}  // namespace

std::unique_ptr<IInstallLibrary> CreateFolderQueueInstallLibrary() {
    return std::make_unique<CFolderQueueInstallLibrary>();
}
