// lvdtool users and lvdtool install: the HotSync users and the install queue.
#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "cli/document_files.h"
#include "hotsync/install_library.h"
#include "ui/import_command.h"
#include "writer/pdb_decoder.h"

// Lists one user per line on standard output; finding none is reported on standard error but is
// not a failure.
int RunUsers() {
    std::unique_ptr<IInstallLibrary> library = CreateDesktopInstallLibrary();
    const std::vector<std::string> users = library ? QueryUserNames(*library) : std::vector<std::string>{};
    for (const std::string& user : users) std::printf("%s\n", user.c_str());
    if (users.empty()) {
        std::fprintf(
            stderr,
            "lvdtool: no HotSync users found (a J-Pilot folder ~/.jpilot, or a folder per user under "
            "~/.local/share/LVDImport/HotSync)\n");
    }
    // The exit code reflects whether the listing actually reached standard output.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kExitFailure;
    return kExitOk;
}

int RunInstall(const std::string& databasePath, const std::string& user) {
    // Only a database the handheld can open is worth a HotSync.
    std::vector<std::uint8_t> image;
    std::string error;
    DecodedDatabase database;
    // The file is read and decoded before any user lookup, so a bad database fails without
    // touching the install library.
    if (!ReadWholeFile(databasePath, image, error)) {
        std::fprintf(stderr, "lvdtool: %s: %s\n", databasePath.c_str(), error.c_str());
        return kExitFailure;
    }
    if (!DecodeLVDDatabase(image, database, error)) {
        std::fprintf(stderr, "lvdtool: %s: not a valid database: %s\n", databasePath.c_str(), error.c_str());
        return kExitFailure;
    }
    std::unique_ptr<IInstallLibrary> library = CreateDesktopInstallLibrary();
    const std::vector<std::string> users = library ? QueryUserNames(*library) : std::vector<std::string>{};
    // When no library could be created the user list is empty, so this returns before the library
    // is used below.
    if (std::find(users.begin(), users.end(), user) == users.end()) {
        std::fprintf(stderr, "lvdtool: no HotSync user named '%s' (lvdtool users lists them)\n",
                     user.c_str());
        return kExitFailure;
    }
    const std::int32_t result = library->InstallFile(user.c_str(), databasePath.c_str());
    if (result != 0) {
        // The library's nonzero result is printed beside the shared failure message.
        std::fprintf(stderr, "lvdtool: %s (%d)\n", import_messages::kInstallFailed, result);
        return kExitFailure;
    }
    // Success prints the same queued notice that the convert command sends to standard output.
    std::printf("%s\n", import_messages::kInstallQueued);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return kExitFailure;
    return kExitOk;
}
