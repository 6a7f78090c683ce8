/*
 * Merges several install libraries behind one interface and holds the user-list order shared by
 * the back ends. GetUserCount collects each part's names through QueryUserNames, keeps the first
 * part that gives a name, and sorts the result with UserNameLess. GetUserName and InstallFile then
 * work from that cached list, InstallFile forwarding to the part recorded for the user.
 * QueryUserNames and SortUserNames also serve the dialog's list and the folder queue, so all see
 * the same order.
 */
#include "hotsync/install_library.h"

#include <algorithm>
#include <cstring>

namespace {

// Only A to Z are changed, so other bytes, those of UTF-8 names included, pass through unchanged
// and the order does not depend on the locale.
std::string LowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

class CCombinedInstallLibrary : public IInstallLibrary {
public:
    explicit CCombinedInstallLibrary(std::vector<std::unique_ptr<IInstallLibrary>> parts)
        : iParts(std::move(parts)) {}

    std::int32_t GetUserCount() override {
        iUsers.clear();
        for (std::size_t part = 0; part < iParts.size(); ++part) {
            for (const std::string& name : QueryUserNames(*iParts[part])) {
                // A name that an earlier part already gave is dropped, so requests for it go to
                // the earlier part.
                const bool known = std::any_of(iUsers.begin(), iUsers.end(),
                                               [&](const User& user) { return user.name == name; });
                if (!known) iUsers.push_back({name, part});
            }
        }
        // Sorting the records keeps each name paired with its part, so index i here names the same
        // user as index i of QueryUserNames' sorted list.
        std::stable_sort(iUsers.begin(), iUsers.end(),
                         [](const User& a, const User& b) { return UserNameLess(a.name, b.name); });
        return static_cast<std::int32_t>(iUsers.size());
    }

    std::int32_t GetUserName(std::int32_t index, char* name, std::int32_t* size) override {
        if (name == nullptr || size == nullptr || *size <= 0) return -1;
        name[0] = '\0';
        if (index < 0 || static_cast<std::size_t>(index) >= iUsers.size()) return -1;
        const std::string& user = iUsers[static_cast<std::size_t>(index)].name;
        // This back end cuts a long name to *size - 1 bytes instead of failing; *size 1 yields an
        // empty name.
        const std::size_t length = std::min(user.size(), static_cast<std::size_t>(*size - 1));
        std::memcpy(name, user.data(), length);
        name[length] = '\0';
        return 0;
    }

    std::int32_t InstallFile(const char* userName, const char* filePath) override {
        if (userName == nullptr) return kInstallUnknownUser;
        // An InstallFile before any GetUserCount takes the list first; while it stays empty, every
        // call queries the parts again.
        if (iUsers.empty()) GetUserCount();
        for (const User& user : iUsers) {
            if (user.name == userName) return iParts[user.part]->InstallFile(userName, filePath);
        }
        return kInstallUnknownUser;
    }

private:
    struct User {
        std::string name;
        std::size_t part;
    };
    std::vector<std::unique_ptr<IInstallLibrary>> iParts;
    std::vector<User> iUsers;
};

}  // namespace

// Example: "bob" and "Bob" are equal once lowered, so byte order decides and "Bob" comes first,
// 'B' being 0x42 and 'b' 0x62; "alice" sorts before "Bob" because "alice" is less than "bob".
bool UserNameLess(const std::string& a, const std::string& b) {
    const std::string lowerA = LowerAscii(a);
    const std::string lowerB = LowerAscii(b);
    if (lowerA != lowerB) return lowerA < lowerB;
    return a < b;
}

void SortUserNames(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), UserNameLess);
}

std::vector<std::string> QueryUserNames(IInstallLibrary& library) {
    std::vector<std::string> names;
    const std::int32_t count = library.GetUserCount();
    for (std::int32_t i = 0; i < count; ++i) {
        // Zero-filled, so a library that writes nothing leaves an empty name, which is skipped
        // below.
        char buffer[kUserNameBufferSize] = {};
        std::int32_t size = kUserNameBufferSize;
        library.GetUserName(i, buffer, &size);
        // The library answers through the buffer alone; never trust it to
        // have ended the text.
        buffer[kUserNameBufferSize - 1] = '\0';
        if (buffer[0] != '\0') names.emplace_back(buffer);
    }
    SortUserNames(names);
    return names;
}

std::unique_ptr<IInstallLibrary> CreateCombinedInstallLibrary(
    std::vector<std::unique_ptr<IInstallLibrary>> parts) {
    return std::make_unique<CCombinedInstallLibrary>(std::move(parts));
}

#ifndef _WIN32
// J-Pilot comes first, so when a queue folder has the J-Pilot user's name, its requests go to
// J-Pilot.
std::unique_ptr<IInstallLibrary> CreateDesktopInstallLibrary() {
    std::vector<std::unique_ptr<IInstallLibrary>> parts;
    parts.push_back(CreateJPilotInstallLibrary());
    parts.push_back(CreateFolderQueueInstallLibrary());
    return CreateCombinedInstallLibrary(std::move(parts));
}
#endif
