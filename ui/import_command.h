// The Import command: one conversion as the user sees it, from the four
// inputs to the last message. Platform-free: the dialog and lvdtool supply
// the platform through IImportPlatform, tests supply a fake.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/import_engine.h"

// Room for 259 characters and the NUL, as the install library expects.
constexpr std::size_t kHotSyncNameSize = 260;

struct ImportInputs {
    std::string sourcePath;
    std::string destinationPath;
    std::string databaseName;
    bool hotSync = false;
};

class IImportPlatform : public IUserMessages {
public:
    // Can the file be opened for reading (exclusively, where the platform can)?
    virtual bool ProbeRead(const std::string& path) = 0;
    // Does the file exist and can it be opened for writing, without creating it?
    virtual bool ProbeWrite(const std::string& path) = 0;
    // Create the file empty, replacing an existing one.
    virtual bool ProbeCreate(const std::string& path) = 0;
    // The progress bar, or null.
    virtual IProgressControl* Progress() = 0;
    // The busy indication shown during Import, or null.
    virtual IWaitCursor* WaitCursor() = 0;
    // A new, closed engine for this conversion.
    virtual std::unique_ptr<CImportEngine> CreateEngine() = 0;
    // Runs the HotSync user dialog; leaves a name in the buffer only when the
    // user confirmed one (the buffer arrives empty).
    virtual void RunHotSyncUserDialog(char (&userName)[kHotSyncNameSize]) = 0;
    // Queues a file for a user's next HotSync; 0 means queued.
    virtual std::int32_t InstallFile(const char* userName, const char* path) = 0;
};

// How the command ended, for callers that act on it (lvdtool's exit codes).
enum class ImportOutcome {
    kMissingSource,
    kSourceUnreadable,
    kMissingDestination,
    kOverwriteDeclined,
    kCannotCreateDestination,
    kMissingName,
    kRefusedInput,  // a path or name the engine cannot hold, or destination == source
    kOpenFailed,
    kImportFailed,
    kConverted,     // the HotSync tail, if any, does not change this
};

ImportOutcome RunImportCommand(const ImportInputs& inputs, IImportPlatform& platform);
