// The Palm desktop install library as the program uses it: three requests,
// user count, user name, queue a file. On Windows the desktop software's DLL
// answers them; on Linux the back ends below (J-Pilot, a folder queue) do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Bytes of a user-name buffer, terminating NUL included.
constexpr std::int32_t kUserNameBufferSize = 260;

class IInstallLibrary {
public:
    virtual ~IInstallLibrary() = default;
    // Number of HotSync users; 0 or less means none.
    virtual std::int32_t GetUserCount() = 0;
    // Stores the name of user `index` (0-based) in `name` as NUL-terminated
    // text. `size` holds the buffer's size in bytes on entry; the call never
    // writes more than that. The result is not relied on.
    virtual std::int32_t GetUserName(std::int32_t index, char* name, std::int32_t* size) = 0;
    // Queues the file for the user's next HotSync: 0 when queued, anything
    // else is a failure.
    virtual std::int32_t InstallFile(const char* userName, const char* filePath) = 0;
};

// Result codes of the Linux back ends (any non-zero value is a failure).
constexpr std::int32_t kInstallOk = 0;
constexpr std::int32_t kInstallUnknownUser = 1;
constexpr std::int32_t kInstallCannotReadFile = 2;
constexpr std::int32_t kInstallCannotWriteQueue = 3;
constexpr std::int32_t kInstallNameTaken = 4;  // a different file of that name is already queued

// J-Pilot: when its folder exists ($JPILOT_HOME/.jpilot, else ~/.jpilot) it
// is one user. The user's name is the "user" setting of jpilot.rc when it has
// one, else "J-Pilot". Queuing appends the file's absolute path as a line to
// the folder's jpilot_to_install, unless that line is already there.
std::unique_ptr<IInstallLibrary> CreateJPilotInstallLibrary();

// A folder queue for any sync tool: every folder under
// $XDG_DATA_HOME/LVDImport/HotSync (else ~/.local/share/LVDImport/HotSync) is
// a user; queuing copies the file into that folder's Install/ subfolder. A
// file of the same name already queued with the same bytes counts as queued;
// with different bytes the request fails (kInstallNameTaken) and nothing is
// replaced.
std::unique_ptr<IInstallLibrary> CreateFolderQueueInstallLibrary();

// The users of all given libraries in one list, sorted; a request for a user
// goes to the first library that lists that name. The list is taken anew at
// every GetUserCount.
std::unique_ptr<IInstallLibrary> CreateCombinedInstallLibrary(
    std::vector<std::unique_ptr<IInstallLibrary>> parts);

// What the dialog program and lvdtool use: the desktop software's DLL on
// Windows; J-Pilot and the folder queue combined elsewhere.
std::unique_ptr<IInstallLibrary> CreateDesktopInstallLibrary();

// Reads every user name through the library, the size variable reset to the
// buffer's size before every request. A request that leaves the buffer empty
// adds nothing. Answers the names in list order (see SortUserNames).
std::vector<std::string> QueryUserNames(IInstallLibrary& library);

// The order of the user list: without regard to ASCII case, then by bytes.
bool UserNameLess(const std::string& a, const std::string& b);
void SortUserNames(std::vector<std::string>& names);
