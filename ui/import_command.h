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
    // Do both paths name the same file, however spelled? The default asks the
    // file system (device and inode, else the normalised absolute paths).
    virtual bool NamesSameFile(const std::string& first, const std::string& second);
};

// The three probes over the local file system (ui/file_probes.h), for front
// ends that convert real files; they supply the rest of the platform.
class CLocalFilesImportPlatform : public IImportPlatform {
public:
    bool ProbeRead(const std::string& path) override;
    bool ProbeWrite(const std::string& path) override;
    bool ProbeCreate(const std::string& path) override;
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
    kConverted,  // the HotSync tail, if any, does not change this
};

// Runs one conversion: checks the inputs and probes the files in a fixed
// order, opens the source through a new engine, sets the progress range to
// 0..2n+3 (position 0, step 1), imports, reports the result and, when asked,
// queues the database for a HotSync user. Every stop is reported through the
// platform's message box; the engine is gone when the command returns and the
// progress position is back at 0 after an Open that succeeded.
//
// Inputs the engine cannot hold are refused (kRefusedInput) before any file is
// created or truncated: a source or destination path over 255 bytes, a name
// over 31 bytes, a text with a NUL byte, or a destination that is the source
// document itself. Never throws; an allocation failure outside the engine is
// reported as a failed conversion.
ImportOutcome RunImportCommand(const ImportInputs& inputs, IImportPlatform& platform);

// The message texts the command shows, for front ends and tests.
namespace import_messages {
constexpr const char* kEnterSource = "Please Enter Source Document Name";
constexpr const char* kCannotOpenSource = "Cannot Open Source Document";
constexpr const char* kEnterDestination = "Please Enter Destination Document Name";
constexpr const char* kAskOverwrite = "Destination Document Already Exists. Do you want to overwrite it?";
constexpr const char* kCannotCreateDestination = "Cannot Create Destination Document";
constexpr const char* kEnterName = "Please Enter Imported Document Name";
constexpr const char* kWriteFileError = "WriteFile Error";
constexpr const char* kInstallQueued =
    "Next time you perform a HotSync operation,\nthis file will be installed on your handheld.";
constexpr const char* kInstallFailed =
    "There is a problem with file installation.\nPlease refer to user manual.";
constexpr const char* kDestinationIsSource =
    "The destination is the source document itself. Please choose another destination.";
constexpr const char* kSourcePathTooLong =
    "The source document's path is too long. Please use a path of at most 255 bytes.";
constexpr const char* kDestinationPathTooLong =
    "The destination path is too long. Please use a path of at most 255 bytes.";
constexpr const char* kNameTooLong = "The imported document name is too long. Please use at most 31 bytes.";
constexpr const char* kNulInInput = "A path or the document name contains a NUL character.";
}  // namespace import_messages

// "Cannot Initialize Import Engine (<code>)".
std::string OpenFailedMessage(ImportResult code);
// "<count> Sorted Records Imported" or "<count>  Unsorted Records Imported".
std::string ImportedMessage(std::int32_t count, bool sorted);
