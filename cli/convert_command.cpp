// lvdtool convert: the dialog's Import command on a terminal. The checks,
// their order and the messages are the command's own (RunImportCommand);
// this file only supplies the terminal as its platform and turns the outcome
// into an exit code.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "cli/commands.h"
#include "cli/terminal_progress.h"
#include "hotsync/install_library.h"
#include "reader/source_document.h"
#include "ui/document_paths.h"
#include "ui/file_probes.h"
#include "ui/import_command.h"

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The terminal as the Import command's platform: messages on standard error,
// the result lines on standard output, yes to overwriting only with --force,
// the HotSync user from --install instead of a dialog.
class CTerminalImportPlatform : public CLocalFilesImportPlatform {
public:
    CTerminalImportPlatform(const ConvertOptions& options, IInstallLibrary* library)
        : options_(options),
          library_(library),
          progress_(stderr, ::isatty(STDERR_FILENO) == 1,
                    !options.quiet && (options.progress || ::isatty(STDERR_FILENO) == 1)) {}

    void BeginDocument(const std::string& source, bool named) {
        source_ = source;
        namedInMessages_ = named;
        declined_ = false;
        installFailed_ = false;
        progress_.SetLabel(BaseName(source));
    }
    bool Declined() const { return declined_; }
    bool InstallFailed() const { return installFailed_; }

    void ShowMessage(const std::string& text) override {
        progress_.Interrupt();
        // The result line and the queued notice are what a successful run
        // produces; scripts read them from standard output.
        if (EndsWith(text, " Records Imported") || text == import_messages::kInstallQueued) {
            if (!options_.quiet) std::printf("%s%s\n", Prefix(false).c_str(), text.c_str());
            std::fflush(stdout);
            return;
        }
        std::fprintf(stderr, "%s%s\n", Prefix(true).c_str(), text.c_str());
    }

    bool AskYesNo(const std::string& text) override {
        progress_.Interrupt();
        if (options_.force) return true;
        declined_ = true;
        std::fprintf(stderr, "%s%s No (use --force to overwrite).\n", Prefix(true).c_str(), text.c_str());
        return false;
    }

    IProgressControl* Progress() override { return &progress_; }
    IWaitCursor* WaitCursor() override { return nullptr; }

    std::unique_ptr<CImportEngine> CreateEngine() override {
        return std::unique_ptr<CImportEngine>(new (std::nothrow) CSourceDocument());
    }

    void RunHotSyncUserDialog(char (&userName)[kHotSyncNameSize]) override {
        // The user was checked against the list before converting.
        const std::size_t length = std::min(options_.installUser.size(), kHotSyncNameSize - 1);
        std::memcpy(userName, options_.installUser.data(), length);
        userName[length] = '\0';
    }

    std::int32_t InstallFile(const char* userName, const char* path) override {
        const std::int32_t result = library_ != nullptr ? library_->InstallFile(userName, path) : -1;
        installFailed_ = result != 0;
        return result;
    }

private:
    std::string Prefix(bool diagnostic) const {
        std::string prefix = diagnostic ? "lvdtool: " : "";
        if (namedInMessages_) prefix += source_ + ": ";
        return prefix;
    }

    const ConvertOptions& options_;
    IInstallLibrary* library_;
    CTerminalProgress progress_;
    std::string source_;
    bool namedInMessages_ = false;
    bool declined_ = false;
    bool installFailed_ = false;
};

// Characters of a UTF-8 text: every byte but the continuation bytes.
std::size_t CharacterCount(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

int ExitCodeFor(ImportOutcome outcome) {
    switch (outcome) {
        case ImportOutcome::kConverted:
            return kExitOk;
        case ImportOutcome::kOverwriteDeclined:
            return kExitRefused;
        case ImportOutcome::kMissingSource:
        case ImportOutcome::kMissingDestination:
        case ImportOutcome::kMissingName:
        case ImportOutcome::kRefusedInput:
            return kExitUsage;
        case ImportOutcome::kSourceUnreadable:
        case ImportOutcome::kCannotCreateDestination:
        case ImportOutcome::kOpenFailed:
        case ImportOutcome::kImportFailed:
            return kExitFailure;
    }
    return kExitFailure;
}

// Of several documents' exit codes, the one that tells the most: any
// failure beats a refused overwrite, which beats success.
int Worst(int a, int b) {
    auto rank = [](int code) {
        return code == kExitOk ? 0 : code == kExitRefused ? 1 : code == kExitUsage ? 3 : 2;
    };
    return rank(a) >= rank(b) ? a : b;
}

}  // namespace

std::string DefaultDestination(const std::string& sourcePath) {
    const std::size_t slash = sourcePath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = sourcePath.find_last_of('.');
    // A name that begins with its only period (".lv") has no extension.
    if (dot != std::string::npos && dot > nameStart) return sourcePath.substr(0, dot) + ".pdb";
    return sourcePath + ".pdb";
}

int RunConvert(const ConvertOptions& options) {
    const bool several = options.sources.size() > 1;
    if (several && options.nameGiven) {
        std::fprintf(stderr,
                     "lvdtool: -n names one database; leave it out when converting several documents\n");
        return kExitUsage;
    }
    // The dialog's name field holds 30 characters; the Import command then
    // refuses a name its 31 bytes cannot hold.
    if (CharacterCount(options.name) > kMaxDatabaseNameLength) {
        std::fprintf(stderr, "lvdtool: the database name has %zu characters; at most %zu fit\n",
                     CharacterCount(options.name), kMaxDatabaseNameLength);
        return kExitUsage;
    }
    if (options.installGiven && options.installUser.empty()) {
        std::fprintf(stderr, "lvdtool: --install needs a HotSync user's name (lvdtool users lists them)\n");
        return kExitUsage;
    }
    const bool intoFolder = !options.output.empty() && (several || IsDirectory(options.output));
    if (several && !options.output.empty() && !IsDirectory(options.output)) {
        std::fprintf(stderr, "lvdtool: with several documents, -o must name an existing folder: %s\n",
                     options.output.c_str());
        return kExitUsage;
    }

    std::vector<ImportInputs> jobs;
    std::set<std::string> destinations;
    for (const std::string& source : options.sources) {
        ImportInputs inputs;
        inputs.sourcePath = source;
        if (intoFolder) {
            std::string folder = options.output;
            if (folder.back() != '/') folder += '/';
            inputs.destinationPath = folder + DefaultDestination(BaseName(source));
        } else {
            inputs.destinationPath = options.output.empty() ? DefaultDestination(source) : options.output;
        }
        // As in the dialog: the name follows the source, unless a destination
        // of another name was given, which it then follows.
        inputs.databaseName = options.nameGiven ? options.name
                              : intoFolder || options.output.empty()
                                  ? GetDocumentName(source)
                                  : GetDocumentName(inputs.destinationPath);
        inputs.hotSync = !options.installUser.empty();
        // Two spellings of one file ("x", "./x", "d/../x", a link) would let
        // one conversion overwrite another's database.
        const std::string identity = FileIdentity(inputs.destinationPath);
        if (!destinations.insert(identity.empty() ? inputs.destinationPath : identity).second) {
            std::fprintf(stderr, "lvdtool: two documents would both be written to %s\n",
                         inputs.destinationPath.c_str());
            return kExitUsage;
        }
        jobs.push_back(std::move(inputs));
    }

    std::unique_ptr<IInstallLibrary> library;
    if (!options.installUser.empty()) {
        library = CreateDesktopInstallLibrary();
        const std::vector<std::string> users =
            library ? QueryUserNames(*library) : std::vector<std::string>{};
        if (std::find(users.begin(), users.end(), options.installUser) == users.end()) {
            std::fprintf(stderr, "lvdtool: no HotSync user named '%s' (lvdtool users lists them)\n",
                         options.installUser.c_str());
            return kExitFailure;
        }
    }

    CTerminalImportPlatform platform(options, library.get());
    int exitCode = kExitOk;
    for (const ImportInputs& inputs : jobs) {
        platform.BeginDocument(inputs.sourcePath, several);
        int code = ExitCodeFor(RunImportCommand(inputs, platform));
        if (code == kExitOk && platform.InstallFailed()) code = kExitFailure;
        exitCode = Worst(exitCode, code);
    }
    std::fflush(stdout);
    if (std::ferror(stdout)) {
        std::fprintf(stderr, "lvdtool: cannot write to standard output\n");
        return Worst(exitCode, kExitFailure);
    }
    return exitCode;
}
