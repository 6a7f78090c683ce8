/*
 * Drives RunImportCommand through FakePlatform and compares the whole ordered conversation. It
 * covers the checks that stop before any engine exists, the engine's open, import and teardown,
 * the result and install messages, and the bar's range, steps and reset. A second group uses
 * CLocalFilesImportPlatform on a temporary folder with a fake engine, to show what the probes do
 * to real files. It also tests the helpers that decide whether two spellings name one file. Each
 * case builds a fresh platform, since its log and recorded messages grow across commands.
 */
#include "ui/import_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/ui/fake_platform.h"
#include "ui/file_probes.h"

namespace {

namespace fs = std::filesystem;
using namespace import_messages;

// The defaults form a conversation that converts, so a test overrides only the fields it is about.
// The fields run in order: source, destination, name, install flag.
ImportInputs Inputs(const std::string& source = "/books/Atlas.lv",
                    const std::string& destination = "/out/Atlas.pdb", const std::string& name = "Atlas",
                    bool hotSync = false) {
    return ImportInputs{source, destination, name, hotSync};
}

// Each row: the inputs and probe answers, and the whole conversation the
// command must have with the platform, in order.
struct StopCase {
    const char* what;
    ImportInputs inputs;
    // May be null when the defaults are enough.
    std::function<void(FakePlatform&)> setUp;
    ImportOutcome outcome;
    // The full expected log from the first line, not just its tail.
    EventLog conversation;
};

TEST(ImportCommand, StopsBeforeTheEngineInTheFixedOrder) {
    // The rows fix this order. An empty source is reported before any probe; the read probe comes
    // next. An empty destination, a destination naming the source, an over-long path or name, and
    // a NUL are all refused right after the read probe. Then come the write probe and the
    // overwrite question, the create probe, and last the empty name, which is noticed only after
    // the destination was created. Paths of 256 bytes and names of 32 bytes are refused.
    const StopCase cases[] = {
        {"all fields empty: only the source is asked for, nothing probed",
         Inputs("", "", ""),
         nullptr,
         ImportOutcome::kMissingSource,
         {"message:Please Enter Source Document Name"}},
        {"unreadable source",
         Inputs(),
         [](FakePlatform& p) { p.sourceReadable = false; },
         ImportOutcome::kSourceUnreadable,
         {"probeRead:/books/Atlas.lv", "message:Cannot Open Source Document"}},
        {"empty destination",
         Inputs("/books/Atlas.lv", "", ""),
         nullptr,
         ImportOutcome::kMissingDestination,
         {"probeRead:/books/Atlas.lv", "message:Please Enter Destination Document Name"}},
        {"existing destination, user says No",
         Inputs(),
         [](FakePlatform& p) {
             p.destinationWritable = true;
             p.answerYes = false;
         },
         ImportOutcome::kOverwriteDeclined,
         {"probeRead:/books/Atlas.lv", "probeWrite:/out/Atlas.pdb", std::string("ask:") + kAskOverwrite}},
        {"destination neither writable nor creatable",
         Inputs(),
         [](FakePlatform& p) { p.destinationCreatable = false; },
         ImportOutcome::kCannotCreateDestination,
         {"probeRead:/books/Atlas.lv", "probeWrite:/out/Atlas.pdb", "probeCreate:/out/Atlas.pdb",
          "message:Cannot Create Destination Document"}},
        {"empty name after the destination was created",
         Inputs("/books/Atlas.lv", "/out/Atlas.pdb", ""),
         nullptr,
         ImportOutcome::kMissingName,
         {"probeRead:/books/Atlas.lv", "probeWrite:/out/Atlas.pdb", "probeCreate:/out/Atlas.pdb",
          "message:Please Enter Imported Document Name"}},
        {"destination is the source itself: refused before any probe of it",
         Inputs("/books/Atlas.lv", "/books/../books/Atlas.lv"),
         [](FakePlatform& p) { p.sameFile = true; },
         ImportOutcome::kRefusedInput,
         {"probeRead:/books/Atlas.lv", std::string("message:") + kDestinationIsSource}},
        {"source path of 256 bytes",
         Inputs("/" + std::string(255, 's')),
         nullptr,
         ImportOutcome::kRefusedInput,
         {"probeRead:/" + std::string(255, 's'), std::string("message:") + kSourcePathTooLong}},
        {"destination path of 256 bytes",
         Inputs("/a.lv", "/" + std::string(255, 'd')),
         nullptr,
         ImportOutcome::kRefusedInput,
         {"probeRead:/a.lv", std::string("message:") + kDestinationPathTooLong}},
        {"name of 32 bytes",
         Inputs("/a.lv", "/a.pdb", std::string(32, 'n')),
         nullptr,
         ImportOutcome::kRefusedInput,
         {"probeRead:/a.lv", std::string("message:") + kNameTooLong}},
        {"name with a NUL byte",
         Inputs("/a.lv", "/a.pdb", std::string("a\0b", 3)),
         nullptr,
         ImportOutcome::kRefusedInput,
         {"probeRead:/a.lv", std::string("message:") + kNulInInput}},
    };
    for (const StopCase& c : cases) {
        FakePlatform platform;
        if (c.setUp) c.setUp(platform);
        EXPECT_EQ(RunImportCommand(c.inputs, platform), c.outcome) << c.what;
        EXPECT_EQ(platform.log, c.conversation) << c.what;
        // Every stop comes before the engine exists, so none may touch the bar.
        EXPECT_TRUE(platform.progress.messages.empty()) << c.what;
    }
}

// Paths of 255 bytes and a 31-byte name, one byte under each refused size, still convert.
TEST(ImportCommand, LongestPathsAndNameTheEngineHoldsAreAccepted) {
    FakePlatform platform;
    const std::string source = "/" + std::string(254, 's');
    const std::string destination = "/" + std::string(254, 'd');
    EXPECT_EQ(RunImportCommand(Inputs(source, destination, std::string(31, 'n')), platform),
              ImportOutcome::kConverted);
}

// With the install flag set, a failed Open still ends the command before any user dialog. The
// message carries the engine's code in parentheses, and the engine is destroyed with no Close.
TEST(ImportCommand, OpenFailureShowsTheCodeAndDestroysTheEngineWithoutClose) {
    FakePlatform platform;
    platform.engine.openResult = kImportErrNotSourceDocument;
    EXPECT_EQ(RunImportCommand(Inputs("/a.lv", "/a.pdb", "a", true), platform), ImportOutcome::kOpenFailed);
    const EventLog expected{"probeRead:/a.lv",    "probeWrite:/a.pdb",
                            "probeCreate:/a.pdb", "engine:created",
                            "engine:Open /a.lv",  "message:Cannot Initialize Import Engine (9)",
                            "engine:destroyed"};
    EXPECT_EQ(platform.log, expected);
    EXPECT_TRUE(platform.progress.messages.empty());
}

// The overwrite question takes the place of the create probe. The result message follows the wait
// cursor's end, and the dialog starts with an empty name. A zero install result gives the
// will-be-installed message, and Close comes before destruction.
TEST(ImportCommand, SuccessfulConversationWithOverwriteAndHotSync) {
    FakePlatform platform;
    platform.destinationWritable = true;
    platform.hotSyncUser = "Ann";
    EXPECT_EQ(RunImportCommand(Inputs("/b/Atlas.lv", "/o/Atlas.pdb", "Atlas", true), platform),
              ImportOutcome::kConverted);
    const EventLog expected{
        "probeRead:/b/Atlas.lv",
        "probeWrite:/o/Atlas.pdb",
        std::string("ask:") + kAskOverwrite,
        "engine:created",
        "engine:Open /b/Atlas.lv",
        "engine:Import /o/Atlas.pdb | Atlas",
        "wait:begin",
        "wait:end",
        "message:12 Sorted Records Imported",
        "userDialog:arrives ''",
        "install:Ann | /o/Atlas.pdb",
        "message:Next time you perform a HotSync operation,\nthis file will be installed on your "
        "handheld.",
        "engine:Close",
        "engine:destroyed"};
    EXPECT_EQ(platform.log, expected);
}

TEST(ImportCommand, ResultAndHotSyncTailMessages) {
    struct Case {
        const char* what;
        bool sorted;
        bool hotSync;
        std::string user;
        std::int32_t installResult;
        EventLog tail;  // what follows Import
    };
    // Sorted counts have one space before the word and unsorted counts two. A non-zero install
    // result gives the problem message, and an empty user name skips both the install call and any
    // message.
    const Case cases[] = {
        {"unsorted: two blanks before the word",
         false,
         false,
         "",
         0,
         {"message:12  Unsorted Records Imported"}},
        {"install refused",
         true,
         true,
         "Bob",
         7,
         {"message:12 Sorted Records Imported", "userDialog:arrives ''", "install:Bob | /o/a.pdb",
          "message:There is a problem with file installation.\nPlease refer to user manual."}},
        {"user dialog cancelled: no request, no message",
         true,
         true,
         "",
         0,
         {"message:12 Sorted Records Imported", "userDialog:arrives ''"}},
    };
    for (const Case& c : cases) {
        FakePlatform platform;
        platform.engine.sorted = c.sorted;
        platform.hotSyncUser = c.user;
        platform.installResult = c.installResult;
        RunImportCommand(Inputs("/a.lv", "/o/a.pdb", "a", c.hotSync), platform);
        // Only what follows the engine's wait:end line is compared. Close and destruction are
        // appended because they end every case.
        EventLog tail(std::find(platform.log.begin(), platform.log.end(), "wait:end") + 1,
                      platform.log.end());
        EventLog expected = c.tail;
        expected.push_back("engine:Close");
        expected.push_back("engine:destroyed");
        EXPECT_EQ(tail, expected) << c.what;
    }
}

// A failed import shows one fixed text whatever the code, skips the dialog even though a user is
// set, and still closes and destroys the engine.
TEST(ImportCommand, FailedImportSaysWriteFileErrorAndSkipsTheUserDialog) {
    FakePlatform platform;
    platform.engine.importResult = kImportErrTooLarge;
    platform.hotSyncUser = "Ann";
    EXPECT_EQ(RunImportCommand(Inputs("/a.lv", "/a.pdb", "a", true), platform), ImportOutcome::kImportFailed);
    const EventLog tail(platform.log.end() - 3, platform.log.end());
    EXPECT_EQ(tail, (EventLog{"message:WriteFile Error", "engine:Close", "engine:destroyed"}));
    // The bar is back at 0 and keeps its range.
    using M = RecordingProgress::Message;
    ASSERT_FALSE(platform.progress.messages.empty());
    // The range for 12 entries, 2·12+3 = 27, is set once; the fake sends no steps on failure, and
    // the bar ends reset to 0.
    EXPECT_EQ(platform.progress.messages.front(), (M{kProgressSetRange, 0, 27}));
    EXPECT_EQ(platform.progress.messages.back(), (M{kProgressSetPos, 0, 0}));
}

// For n entries the command sends a range of 2n+3, position 0 and step 1; the engine adds 2n+2
// steps, and the command resets to 0. With n = 0 that means a range of 3 and two steps, and the
// result message still appears just before Close and destruction.
TEST(ImportCommand, ProgressRangePositionStepAndReset) {
    using M = RecordingProgress::Message;
    for (const std::int32_t n : {0, 1, 12}) {
        FakePlatform platform;
        platform.engine.entryCount = n;
        RunImportCommand(Inputs(), platform);
        std::vector<M> expected{
            {kProgressSetRange, 0, 2 * n + 3}, {kProgressSetPos, 0, 0}, {kProgressSetStep, 1, 0}};
        expected.insert(expected.end(), static_cast<std::size_t>(2 * n + 2), M{kProgressStepIt, 0, 0});
        expected.push_back({kProgressSetPos, 0, 0});
        EXPECT_EQ(platform.progress.messages, expected) << n;
        if (n == 0) {
            EXPECT_EQ(platform.log[platform.log.size() - 3], "message:0 Sorted Records Imported");
        }
    }
}

TEST(ImportCommand, RunsWithoutAProgressBar) {
    FakePlatform platform;
    platform.withProgress = false;
    // A null bar must not stop the conversion.
    EXPECT_EQ(RunImportCommand(Inputs(), platform), ImportOutcome::kConverted);
}

// The second command builds a new engine from the changed script, so the range follows each entry
// count: 27 for 12, then 9 for 3. Each command destroys its own engine.
TEST(ImportCommand, TwoCommandsInARowEachSetTheRangeAnew) {
    FakePlatform platform;
    RunImportCommand(Inputs(), platform);
    platform.engine.entryCount = 3;
    RunImportCommand(Inputs(), platform);
    std::vector<std::int32_t> ranges;
    for (const auto& m : platform.progress.messages) {
        if (m.message == kProgressSetRange) ranges.push_back(m.lParam);
    }
    EXPECT_EQ(ranges, (std::vector<std::int32_t>{27, 9}));
    EXPECT_EQ(std::count(platform.log.begin(), platform.log.end(), "engine:destroyed"), 2);
}

// The same command over real files in a temporary folder.
class LocalPlatform : public CLocalFilesImportPlatform {
public:
    EventLog log;
    bool answerYes = false;
    FakeEngineScript engine;
    void ShowMessage(const std::string& text) override { log.push_back("message:" + text); }
    bool AskYesNo(const std::string& text) override {
        log.push_back("ask:" + text);
        return answerYes;
    }
    IProgressControl* Progress() override { return nullptr; }
    IWaitCursor* WaitCursor() override { return nullptr; }
    std::unique_ptr<CImportEngine> CreateEngine() override {
        return std::make_unique<FakeEngine>(log, engine);
    }
    void RunHotSyncUserDialog(char (&)[kHotSyncNameSize]) override {}
    std::int32_t InstallFile(const char*, const char*) override { return 1; }
};

class ImportCommandFiles : public ::testing::Test {
protected:
    // Each test starts with a fresh folder holding a source file of known text, so later reads can
    // show that the source was left as it was.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lvd_ui_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        source = (dir / "Atlas.lv").string();
        Write(source, "source document");
    }
    void TearDown() override {
        // Gives the owner full rights on the folder again before remove_all deletes its entries.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir;
    std::string source;
};

// The create probe makes the destination before the empty name is noticed, so an empty file is
// left behind.
TEST_F(ImportCommandFiles, EmptyNameLeavesAnEmptyNewDestination) {
    LocalPlatform platform;
    const std::string destination = (dir / "new.pdb").string();
    EXPECT_EQ(RunImportCommand(Inputs(source, destination, ""), platform), ImportOutcome::kMissingName);
    ASSERT_TRUE(fs::exists(destination));
    EXPECT_EQ(fs::file_size(destination), 0u);
}

// The write probe finds the file, the default No declines the overwrite, and the old contents
// stay.
TEST_F(ImportCommandFiles, DeclinedOverwriteKeepsTheFile) {
    LocalPlatform platform;
    const std::string destination = (dir / "old.pdb").string();
    Write(destination, "previous database");
    EXPECT_EQ(RunImportCommand(Inputs(source, destination), platform), ImportOutcome::kOverwriteDeclined);
    EXPECT_EQ(Read(destination), "previous database");
}

// An existing read-only file fails both the write and the create probe, and its contents are
// unchanged. The test is skipped as root, whose writes ignore the mode.
TEST_F(ImportCommandFiles, ReadOnlyDestinationCannotBeCreated) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    LocalPlatform platform;
    const std::string destination = (dir / "ro.pdb").string();
    Write(destination, "kept");
    fs::permissions(destination, fs::perms::owner_read);
    EXPECT_EQ(RunImportCommand(Inputs(source, destination), platform),
              ImportOutcome::kCannotCreateDestination);
    EXPECT_EQ(Read(destination), "kept");
}

// A ".." path and a symbolic link both name the source. Even with Yes as the answer, the command
// refuses before any write or create probe could truncate it.
TEST_F(ImportCommandFiles, SourceNamedAsDestinationInAnotherSpellingIsRefusedUntouched) {
    fs::create_directories(dir / "sub");
    fs::create_symlink(source, dir / "link.lv");
    const std::string spellings[] = {(dir / "sub" / ".." / "Atlas.lv").string(), (dir / "link.lv").string()};
    for (const std::string& destination : spellings) {
        LocalPlatform platform;
        platform.answerYes = true;
        EXPECT_EQ(RunImportCommand(Inputs(source, destination), platform), ImportOutcome::kRefusedInput)
            << destination;
        EXPECT_EQ(Read(source), "source document");
    }
}

// Spellings of one file, existing or not yet, share an identity; other files
// never do.
TEST_F(ImportCommandFiles, FileIdentityFollowsTheFileNotTheSpelling) {
    // Makes link point at real/deep and adds a hard link to the source, then works from dir so
    // relative spellings resolve there.
    fs::create_directories(dir / "real" / "deep");
    fs::create_directory_symlink(dir / "real" / "deep", dir / "link");
    fs::create_hard_link(source, dir / "hard.lv");
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    struct Case {
        std::string first;
        std::string second;
        bool same;
    };
    const Case cases[] = {
        {"new.pdb", "./new.pdb", true},  // neither exists: relative spellings
        {"new.pdb", (dir / "new.pdb").string(), true},
        {"real/new.pdb", "link/../new.pdb", true},  // link/.. is real/, not dir/
        {"new.pdb", "link/../new.pdb", false},
        {"Atlas.lv", "hard.lv", true},
        {"Atlas.lv", "real/../Atlas.lv", true},
        {"Atlas.lv", "new.pdb", false},
    };
    // A failed EXPECT does not leave the loop, so the working directory is always restored
    // afterwards. Identities are never empty here, even for files that do not exist yet.
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameFile(c.first, c.second), c.same) << c.first << " / " << c.second;
        EXPECT_FALSE(FileIdentity(c.first).empty()) << c.first;
    }
    fs::current_path(previous);
}

// The old destination text is replaced only by what the engine's hook writes during Import.
TEST_F(ImportCommandFiles, SuccessLeavesWhatTheEngineWrote) {
    LocalPlatform platform;
    platform.answerYes = true;
    platform.engine.onImport = [](const char* path) { std::ofstream(path) << "database"; };
    const std::string destination = (dir / "Atlas.pdb").string();
    Write(destination, "older");
    EXPECT_EQ(RunImportCommand(Inputs(source, destination), platform), ImportOutcome::kConverted);
    EXPECT_EQ(Read(destination), "database");
}

// A directory or a FIFO fails the probes tried on it, and probing a missing path creates nothing.
// A regular file passes the read and write probes and keeps its text.
TEST_F(ImportCommandFiles, ProbesRefuseWhatIsNotARegularFile) {
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ProbeReadFile(dir.string()));
    EXPECT_FALSE(ProbeReadFile(fifo));
    EXPECT_FALSE(ProbeWriteFile(dir.string()));
    EXPECT_FALSE(ProbeCreateFile(fifo));
    EXPECT_FALSE(ProbeReadFile((dir / "missing").string()));
    EXPECT_FALSE(ProbeWriteFile((dir / "missing").string()));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_TRUE(ProbeReadFile(source));
    EXPECT_TRUE(ProbeWriteFile(source));
    EXPECT_EQ(Read(source), "source document");
}

}  // namespace
