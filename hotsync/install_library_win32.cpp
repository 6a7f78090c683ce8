// The Palm desktop software's install library, bound when first needed and
// called by ordinal: 101 user count, 102 user name, 103 queue a file.
#ifdef _WIN32

#include <windows.h>

#include "hotsync/install_library.h"

namespace {

using UserCountFn = int(WINAPI*)();
using UserNameFn = int(WINAPI*)(int, char*, int*);
using InstallFn = int(WINAPI*)(const char*, const char*);

// Loads INSTAIDE.dll at the first request and frees it on destruction. Each request looks up its
// function by ordinal; when the DLL or function is missing, GetUserCount answers 0 and the others
// -1.
class CInstAideLibrary : public IInstallLibrary {
public:
    ~CInstAideLibrary() override {
        if (iModule != nullptr) FreeLibrary(iModule);
    }

    std::int32_t GetUserCount() override {
        auto fn = reinterpret_cast<UserCountFn>(Function(101));
        return fn != nullptr ? fn() : 0;
    }

    std::int32_t GetUserName(std::int32_t index, char* name, std::int32_t* size) override {
        auto fn = reinterpret_cast<UserNameFn>(Function(102));
        if (fn == nullptr || name == nullptr || size == nullptr) return -1;
        // The value passes through an int for the DLL's int pointer, and whatever the DLL stores
        // is written back to *size.
        int capacity = *size;
        const int result = fn(index, name, &capacity);
        *size = capacity;
        return result;
    }

    std::int32_t InstallFile(const char* userName, const char* filePath) override {
        auto fn = reinterpret_cast<InstallFn>(Function(103));
        return fn != nullptr ? fn(userName, filePath) : -1;
    }

private:
    // When loading fails, the next request tries again.
    FARPROC Function(WORD ordinal) {
        if (iModule == nullptr) iModule = LoadLibraryA("INSTAIDE.dll");
        if (iModule == nullptr) return nullptr;
        return GetProcAddress(iModule, MAKEINTRESOURCEA(ordinal));
    }

    HMODULE iModule = nullptr;
};

}  // namespace

std::unique_ptr<IInstallLibrary> CreateDesktopInstallLibrary() {
    return std::make_unique<CInstAideLibrary>();
}

#endif  // _WIN32
