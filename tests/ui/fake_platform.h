// A platform and an engine that record what the Import command asks of them,
// as one ordered log of lines, so a test can compare whole conversations.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/import_command.h"

using EventLog = std::vector<std::string>;

// Scripted answers for one FakeEngine, which copies the script when it is built. Changes made
// after CreateEngine therefore do not reach an engine that already exists.
struct FakeEngineScript {
    ImportResult openResult = kImportOk;
    // Reported by GetEntryCount only after a successful Open. Import also uses it to decide how
    // many steps to send.
    std::int32_t entryCount = 12;
    bool sorted = true;
    ImportResult importResult = kImportOk;
    // Called inside Import with the destination; lets a test write a file.
    std::function<void(const char*)> onImport;
};

// Writes Open, Close, Import and its own destruction into the platform's log, so a test can see
// whether Close came before destruction or never came.
class FakeEngine : public CImportEngine {
public:
    FakeEngine(EventLog& log, const FakeEngineScript& script) : iLog(log), iScript(script) {}
    ~FakeEngine() override { iLog.push_back("engine:destroyed"); }

    ImportResult Open(const char* path) override {
        iLog.push_back(std::string("engine:Open ") + path);
        // Only a successful Open sets the flag; while it is clear, GetEntryCount and IsSorted
        // answer 0.
        if (iScript.openResult == kImportOk) iOpen = 1;
        return iScript.openResult;
    }
    void Close() override {
        iLog.push_back("engine:Close");
        iOpen = 0;
    }
    std::int32_t GetEntryCount() override { return iOpen != 0 ? iScript.entryCount : 0; }
    std::int32_t GetMaxSubjectLength() override { return 0; }
    std::int32_t GetMaxTextLength() override { return 0; }
    ImportResult GetSubject(std::int32_t, char*, std::int32_t) override { return kImportErrNotOpen; }
    ImportResult GetText(std::int32_t, std::uint32_t*, char*, std::int32_t) override {
        return kImportErrNotOpen;
    }
    std::int32_t IsSorted() override { return iOpen != 0 && iScript.sorted ? 1 : 0; }

    // Advances the bar as the writer does: once after the sort, twice per
    // entry, once after the first-character table.
    ImportResult Import(const char* destination, const char* name, IProgressControl* progress) override {
        // Sends 2 × entryCount + 2 steps only when a bar is passed and the scripted result is
        // success, so 12 entries give 26 steps and a failing import gives none. The onImport hook
        // runs inside the wait-cursor pair.
        iLog.push_back(std::string("engine:Import ") + destination + " | " + name);
        if (iWaitCursor != nullptr) iWaitCursor->BeginWaitCursor();
        if (progress != nullptr && iScript.importResult == kImportOk) {
            for (std::int32_t i = 0; i < 2 * iScript.entryCount + 2; ++i)
                progress->HandleMessage(kProgressStepIt, 0, 0);
        }
        if (iScript.onImport) iScript.onImport(destination);
        if (iWaitCursor != nullptr) iWaitCursor->EndWaitCursor();
        return iScript.importResult;
    }

private:
    EventLog& iLog;
    FakeEngineScript iScript;
};

// Keeps every message sent to the bar with both parameters, so tests can compare whole sequences
// through operator==.
class RecordingProgress : public IProgressControl {
public:
    void HandleMessage(std::uint32_t message, std::int32_t wParam, std::int32_t lParam) override {
        messages.push_back({message, wParam, lParam});
    }
    struct Message {
        std::uint32_t message;
        std::int32_t wParam;
        std::int32_t lParam;
        bool operator==(const Message& other) const {
            return message == other.message && wParam == other.wParam && lParam == other.lParam;
        }
    };
    std::vector<Message> messages;
};

// Probes answer from flags; everything else is recorded.
class FakePlatform : public IImportPlatform, public IWaitCursor {
public:
    // The defaults describe the usual path: a readable source, a destination that does not exist
    // yet but can be created, and Yes to any question.
    bool sourceReadable = true;
    bool destinationWritable = false;
    bool destinationCreatable = true;
    bool answerYes = true;
    std::string hotSyncUser;  // empty: the user cancels the dialog
    std::int32_t installResult = 0;
    // NamesSameFile answers from this flag alone and logs nothing, so it leaves no line in the
    // conversation.
    bool sameFile = false;
    // When false, Progress returns null, which lets a test run the command without a bar.
    bool withProgress = true;
    FakeEngineScript engine;

    // One log is shared with every engine this platform creates, so platform and engine lines
    // interleave in call order.
    EventLog log;
    RecordingProgress progress;

    void ShowMessage(const std::string& text) override { log.push_back("message:" + text); }
    bool AskYesNo(const std::string& text) override {
        log.push_back("ask:" + text);
        return answerYes;
    }
    bool ProbeRead(const std::string& path) override {
        log.push_back("probeRead:" + path);
        return sourceReadable;
    }
    bool ProbeWrite(const std::string& path) override {
        log.push_back("probeWrite:" + path);
        return destinationWritable;
    }
    bool ProbeCreate(const std::string& path) override {
        log.push_back("probeCreate:" + path);
        return destinationCreatable;
    }
    bool NamesSameFile(const std::string&, const std::string&) override { return sameFile; }
    IProgressControl* Progress() override { return withProgress ? &progress : nullptr; }
    // The platform is its own wait cursor, logging wait:begin and wait:end.
    IWaitCursor* WaitCursor() override { return this; }
    std::unique_ptr<CImportEngine> CreateEngine() override {
        log.push_back("engine:created");
        return std::make_unique<FakeEngine>(log, engine);
    }
    // Logs the name the dialog starts with, then copies at most kHotSyncNameSize - 1 bytes of
    // hotSyncUser, leaving the buffer's last byte as it was. An empty hotSyncUser leaves an empty
    // name, which stands for a cancelled dialog.
    void RunHotSyncUserDialog(char (&userName)[kHotSyncNameSize]) override {
        log.push_back(std::string("userDialog:arrives '") + userName + "'");
        std::strncpy(userName, hotSyncUser.c_str(), kHotSyncNameSize - 1);
    }
    std::int32_t InstallFile(const char* userName, const char* path) override {
        log.push_back(std::string("install:") + userName + " | " + path);
        return installResult;
    }
    void BeginWaitCursor() override { log.push_back("wait:begin"); }
    void EndWaitCursor() override { log.push_back("wait:end"); }
};
