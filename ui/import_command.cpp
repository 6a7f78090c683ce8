/*
 * Runs one Import command as a chain of checks followed by a conversion. RunChecked stops at the
 * first missing input, unreadable source, refused input, declined overwrite or uncreatable
 * destination. Convert then drives a fresh engine through Open, progress setup, Import, the result
 * message, optional HotSync queueing and Close. Each stop is both returned as an ImportOutcome and
 * shown through the platform's ShowMessage. The local-files platform forwards its three probes to
 * the POSIX probe functions.
 */
#include "ui/import_command.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "ui/file_probes.h"

bool IImportPlatform::NamesSameFile(const std::string& first, const std::string& second) {
    return IsSameFile(first, second);
}

bool CLocalFilesImportPlatform::ProbeRead(const std::string& path) {
    return ProbeReadFile(path);
}
bool CLocalFilesImportPlatform::ProbeWrite(const std::string& path) {
    return ProbeWriteFile(path);
}
bool CLocalFilesImportPlatform::ProbeCreate(const std::string& path) {
    return ProbeCreateFile(path);
}

std::string OpenFailedMessage(ImportResult code) {
    return "Cannot Initialize Import Engine (" + std::to_string(code) + ")";
}

// Example: 12 unsorted entries give "12  Unsorted Records Imported", and 12 sorted ones give "12
// Sorted Records Imported".
std::string ImportedMessage(std::int32_t count, bool sorted) {
    // The format is "%d %s Records Imported" with "Sorted" or " Unsorted":
    // the unsorted message has two blanks before the word, as users know it.
    return std::to_string(count) + " " + (sorted ? "Sorted" : " Unsorted") + " Records Imported";
}

namespace {

void SendProgress(IProgressControl* progress, std::uint32_t message, std::int32_t wParam,
                  std::int32_t lParam) {
    if (progress != nullptr) progress->HandleMessage(message, wParam, lParam);
}

bool HasNul(const std::string& text) {
    return text.find('\0') != std::string::npos;
}

// The engine's fixed members would otherwise have to cut these, and a cut
// path names another file. Checked before any file is created or truncated.
const char* RefusalOf(const ImportInputs& inputs, IImportPlatform& platform) {
    using namespace import_messages;
    // Checked first because the engine receives c_str(), which would end each text at its first
    // NUL and so name a shorter path.
    if (HasNul(inputs.sourcePath) || HasNul(inputs.destinationPath) || HasNul(inputs.databaseName)) {
        return kNulInInput;
    }
    // The sizes include the terminating NUL, hence >=: with the engine's 256 bytes a 255-byte path
    // passes and a 256-byte one is refused.
    if (inputs.sourcePath.size() >= kEnginePathSize) return kSourcePathTooLong;
    if (inputs.destinationPath.size() >= kEnginePathSize) return kDestinationPathTooLong;
    if (inputs.databaseName.size() >= kEngineNameSize) return kNameTooLong;
    // Overwriting the source with the database would destroy the document
    // before the engine has read it.
    if (platform.NamesSameFile(inputs.sourcePath, inputs.destinationPath)) return kDestinationIsSource;
    return nullptr;
}

// 2n + 3 as the progress range's upper limit, kept inside 32 bits.
std::int32_t ProgressUpperLimit(std::int32_t count) {
    // Example: 1000 entries give 2003. A negative count counts as 0 (limit 3), and the 64-bit sum
    // is clamped to INT32_MAX rather than wrapping.
    const std::int64_t limit = 2 * static_cast<std::int64_t>(std::max<std::int32_t>(count, 0)) + 3;
    return static_cast<std::int32_t>(std::min<std::int64_t>(limit, std::numeric_limits<std::int32_t>::max()));
}

void RunHotSyncTail(const std::string& destinationPath, IImportPlatform& platform) {
    // Zeroed first, so a dialog that writes nothing leaves an empty name and the tail ends without
    // a message; the forced NUL below covers a dialog that fills all 260 bytes.
    char userName[kHotSyncNameSize] = {};
    platform.RunHotSyncUserDialog(userName);
    userName[kHotSyncNameSize - 1] = '\0';
    if (userName[0] == '\0') return;

    // The destination has been checked to fit the engine's 256 bytes.
    char path[kHotSyncNameSize] = {};
    // At most 259 bytes go into the zeroed buffer, so the path handed to InstallFile is always
    // NUL-terminated.
    std::memcpy(path, destinationPath.c_str(), std::min(destinationPath.size(), kHotSyncNameSize - 1));
    if (platform.InstallFile(userName, path) == 0) {
        platform.ShowMessage(import_messages::kInstallQueued);
    } else {
        platform.ShowMessage(import_messages::kInstallFailed);
    }
}

ImportOutcome Convert(const ImportInputs& inputs, IImportPlatform& platform) {
    // A null engine is reported with the engine's no-memory code, the same way as a failed Open.
    std::unique_ptr<CImportEngine> engine = platform.CreateEngine();
    if (!engine) {
        platform.ShowMessage(OpenFailedMessage(kImportErrNoMemory));
        return ImportOutcome::kOpenFailed;
    }
    const ImportResult opened = engine->Open(inputs.sourcePath.c_str());
    if (opened != kImportOk) {
        platform.ShowMessage(OpenFailedMessage(opened));
        // A failed Open leaves the engine to be destroyed, never closed.
        engine.reset();
        return ImportOutcome::kOpenFailed;
    }

    IProgressControl* progress = platform.Progress();
    // The range comes from the entry count Open found; Import then advances the bar by the step
    // set here.
    SendProgress(progress, kProgressSetRange, 0, ProgressUpperLimit(engine->GetEntryCount()));
    SendProgress(progress, kProgressSetPos, 0, 0);
    SendProgress(progress, kProgressSetStep, 1, 0);

    // Services are given only after a successful Open, right before Import.
    engine->SetServices(platform.WaitCursor(), &platform);
    const ImportResult imported =
        engine->Import(inputs.destinationPath.c_str(), inputs.databaseName.c_str(), progress);

    ImportOutcome outcome = ImportOutcome::kConverted;
    if (imported != kImportOk) {
        platform.ShowMessage(import_messages::kWriteFileError);
        outcome = ImportOutcome::kImportFailed;
    } else {
        platform.ShowMessage(ImportedMessage(engine->GetEntryCount(), engine->IsSorted() != 0));
        // Queueing runs only after a successful import and leaves the outcome at kConverted
        // whatever InstallFile answers.
        if (inputs.hotSync) RunHotSyncTail(inputs.destinationPath, platform);
    }

    // On this path Close comes before destruction; the bar returns to 0 only after the engine is
    // gone.
    engine->Close();
    engine.reset();
    SendProgress(progress, kProgressSetPos, 0, 0);
    return outcome;
}

ImportOutcome RunChecked(const ImportInputs& inputs, IImportPlatform& platform) {
    using namespace import_messages;
    if (inputs.sourcePath.empty()) {
        platform.ShowMessage(kEnterSource);
        return ImportOutcome::kMissingSource;
    }
    if (!platform.ProbeRead(inputs.sourcePath)) {
        platform.ShowMessage(kCannotOpenSource);
        return ImportOutcome::kSourceUnreadable;
    }
    if (inputs.destinationPath.empty()) {
        platform.ShowMessage(kEnterDestination);
        return ImportOutcome::kMissingDestination;
    }
    // Refusals come before ProbeCreate, so a refused input never creates or truncates the
    // destination.
    if (const char* refusal = RefusalOf(inputs, platform)) {
        platform.ShowMessage(refusal);
        return ImportOutcome::kRefusedInput;
    }
    // An existing writable destination needs the user's consent; otherwise ProbeCreate makes it
    // empty, the first step that changes a file.
    if (platform.ProbeWrite(inputs.destinationPath)) {
        if (!platform.AskYesNo(kAskOverwrite)) return ImportOutcome::kOverwriteDeclined;
    } else if (!platform.ProbeCreate(inputs.destinationPath)) {
        platform.ShowMessage(kCannotCreateDestination);
        return ImportOutcome::kCannotCreateDestination;
    }
    if (inputs.databaseName.empty()) {
        platform.ShowMessage(kEnterName);
        return ImportOutcome::kMissingName;
    }
    return Convert(inputs, platform);
}

}  // namespace

ImportOutcome RunImportCommand(const ImportInputs& inputs, IImportPlatform& platform) {
    try {
        return RunChecked(inputs, platform);
    } catch (const std::bad_alloc&) {
        // Only our own strings can fail here; the engine never throws.
        try {
            // Showing the message allocates too, so a second failure is swallowed and the outcome
            // is still returned.
            platform.ShowMessage(import_messages::kWriteFileError);
        } catch (...) {
        }
        return ImportOutcome::kImportFailed;
    }
}
