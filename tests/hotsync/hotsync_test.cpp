/*
 * Tests the HotSync user list and the install back ends. A scripted library checks how
 * CHotSyncUserList and QueryUserNames call GetUserName. A fixture moves the home folder into a
 * fresh temporary folder, so the J-Pilot queue file, the per-user folder queue and the desktop
 * library that combines them can be checked on real files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "hotsync/hotsync_user_list.h"
#include "hotsync/install_library.h"

namespace {

namespace fs = std::filesystem;

// Answers from a fixed list in the order given, and checks the size
// variable the caller passes: it must hold the buffer's size every time.
class ScriptedLibrary : public IInstallLibrary {
public:
    std::vector<std::string> users;
    std::vector<std::int32_t> sizesSeen;
    std::vector<std::string> installs;
    std::int32_t GetUserCount() override { return static_cast<std::int32_t>(users.size()); }
    std::int32_t GetUserName(std::int32_t index, char* name, std::int32_t* size) override {
        // Recorded before being overwritten, so a test can see whether the caller reset the size
        // before every call.
        sizesSeen.push_back(*size);
        *size = 3;  // a library may leave anything here
        const std::string& user = users[static_cast<std::size_t>(index)];
        std::memcpy(name, user.c_str(), user.size() + 1);
        return 0;
    }
    std::int32_t InstallFile(const char* userName, const char* filePath) override {
        installs.push_back(std::string(userName) + "|" + filePath);
        return 0;
    }
};

TEST(HotSyncUserList, SortedFirstPreselectedAndSizeResetEveryTime) {
    ScriptedLibrary library;
    // The empty name is expected to be dropped and the rest ordered without regard to case, so
    // "Bob" falls between "anna" and "Carl".
    library.users = {"zoe", "Bob", "", "anna", "Carl"};
    char buffer[kUserNameBufferSize];
    // Filling with 'x' shows that the constructor itself puts a NUL in the first byte, before any
    // Load.
    std::memset(buffer, 'x', sizeof buffer);
    CHotSyncUserList list(buffer);
    EXPECT_EQ(buffer[0], '\0');
    list.Load(library);
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"anna", "Bob", "Carl", "zoe"}));
    // Five calls, one per user including the empty one, and each starts with the full buffer size
    // even though the call before left 3.
    EXPECT_EQ(library.sizesSeen, std::vector<std::int32_t>(5, kUserNameBufferSize));
    // The first sorted name is preselected; Select ignores an index outside the list, so Confirm
    // after Select(9) still writes the name picked by Select(3).
    EXPECT_EQ(list.Selection(), 0);
    list.Confirm();
    EXPECT_STREQ(buffer, "anna");
    list.Select(3);
    list.Select(9);  // ignored
    list.Confirm();
    EXPECT_STREQ(buffer, "zoe");
}

TEST(HotSyncUserList, CancelAndEmptyListLeaveTheBufferEmpty) {
    ScriptedLibrary library;
    library.users = {"ann"};
    char buffer[kUserNameBufferSize] = "stale";
    CHotSyncUserList list(buffer);
    list.Load(library);
    // Cancel empties the buffer even though it held text and a name was preselected.
    list.Cancel();
    EXPECT_STREQ(buffer, "");

    ScriptedLibrary none;
    CHotSyncUserList empty(buffer);
    empty.Load(none);
    // With no users there is no selection (-1), and Confirm leaves the buffer empty.
    EXPECT_EQ(empty.Selection(), -1);
    empty.Confirm();
    EXPECT_STREQ(buffer, "");
}

TEST(HotSyncUserList, UnterminatedNameIsCutAtTheBuffer) {
    class Runaway : public ScriptedLibrary {
        std::int32_t GetUserName(std::int32_t, char* name, std::int32_t* size) override {
            // Writes exactly *size bytes with no terminator; the reader must still stop inside its
            // buffer, keeping kUserNameBufferSize - 1 characters and the last byte for the NUL.
            std::memset(name, 'n', static_cast<std::size_t>(*size));  // fills the buffer, no NUL
            return 0;
        }
    } library;
    library.users = {"x"};
    EXPECT_EQ(QueryUserNames(library), std::vector<std::string>{std::string(kUserNameBufferSize - 1, 'n')});
}

// Points HOME, JPILOT_HOME and XDG_DATA_HOME into a fresh temporary folder.
class TemporaryHome : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel test processes apart; a folder left by an earlier run is
        // removed first.
        home = fs::temp_directory_path() / ("lvd_hotsync_test_" + std::to_string(getpid()));
        fs::remove_all(home);
        fs::create_directories(home);
        // Values present before the test are saved so TearDown can put them back; names that were
        // unset are unset again.
        for (const char* name : {"HOME", "JPILOT_HOME", "XDG_DATA_HOME"}) {
            const char* value = std::getenv(name);
            if (value != nullptr) saved[name] = value;
        }
        setenv("HOME", home.c_str(), 1);
        unsetenv("JPILOT_HOME");
        unsetenv("XDG_DATA_HOME");
        database = home / "Atlas.pdb";
        WriteFile(database, "database bytes");
        workingFolder = fs::current_path();
    }
    void TearDown() override {
        // The working folder is restored before the temporary folder is removed, since a test may
        // have moved into it with chdir.
        fs::current_path(workingFolder);
        for (const char* name : {"HOME", "JPILOT_HOME", "XDG_DATA_HOME"}) {
            if (saved.count(name) != 0) {
                setenv(name, saved[name].c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
        fs::remove_all(home);
    }
    static void WriteFile(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path home;
    fs::path database;
    fs::path workingFolder;
    std::map<std::string, std::string> saved;
};

TEST_F(TemporaryHome, JPilotIsOneUserOnlyWhenItsFolderExists) {
    auto library = CreateJPilotInstallLibrary();
    // Without a .jpilot folder there is no user, and InstallFile fails.
    EXPECT_EQ(library->GetUserCount(), 0);
    EXPECT_NE(library->InstallFile("J-Pilot", database.c_str()), kInstallOk);

    fs::create_directories(home / ".jpilot");
    EXPECT_EQ(QueryUserNames(*library), std::vector<std::string>{"J-Pilot"});

    // A "user" line in jpilot.rc replaces the default name; the trailing CR of a CRLF line is not
    // part of it.
    WriteFile(home / ".jpilot" / "jpilot.rc", "rate 115200\nuser Ann Smith\r\nuser_id 4\n");
    EXPECT_EQ(QueryUserNames(*library), std::vector<std::string>{"Ann Smith"});

    // JPILOT_HOME takes the place of HOME when set, and here it names a folder that does not
    // exist; the same library object sees the change, so the settings are read at each call.
    setenv("JPILOT_HOME", (home / "elsewhere").c_str(), 1);
    EXPECT_EQ(library->GetUserCount(), 0);
}

TEST_F(TemporaryHome, JPilotQueueGetsTheAbsolutePathOnce) {
    fs::create_directories(home / ".jpilot");
    const fs::path queue = home / ".jpilot" / "jpilot_to_install";
    // The queue file lacks a final line break, so the appended path must start on its own line.
    WriteFile(queue, "/other/Memo.pdb");  // no line break at the end
    auto library = CreateJPilotInstallLibrary();
    ASSERT_EQ(library->GetUserCount(), 1);

    ASSERT_EQ(chdir(home.c_str()), 0);
    // Both calls name the same file, one relatively and one absolutely; the queue then holds its
    // absolute path once, so a path already queued is not added again.
    EXPECT_EQ(library->InstallFile("J-Pilot", "Atlas.pdb"), kInstallOk);  // relative: made absolute
    EXPECT_EQ(library->InstallFile("J-Pilot", database.c_str()), kInstallOk);
    EXPECT_EQ(ReadFile(queue), "/other/Memo.pdb\n" + database.string() + "\n");

    // An unknown user and a missing file are refused and leave the queue as it was.
    EXPECT_EQ(library->InstallFile("Somebody", database.c_str()), kInstallUnknownUser);
    EXPECT_EQ(library->InstallFile("J-Pilot", (home / "missing.pdb").c_str()), kInstallCannotReadFile);
    EXPECT_EQ(ReadFile(queue), "/other/Memo.pdb\n" + database.string() + "\n");
}

TEST_F(TemporaryHome, JPilotQueuesTheFileWrittenHoweverItsPathIsSpelled) {
    fs::create_directories(home / ".jpilot");
    fs::create_directories(home / "real" / "dir");
    fs::create_directory_symlink(home / "real" / "dir", home / "link");
    WriteFile(home / "real" / "x.pdb", "the database written");
    WriteFile(home / "x.pdb", "another file of that name");
    auto library = CreateJPilotInstallLibrary();
    ASSERT_EQ(library->GetUserCount(), 1);
    // "link/.." is real/, not home/: taken away as text it would queue the other file.
    EXPECT_EQ(library->InstallFile("J-Pilot", (home / "link" / ".." / "x.pdb").c_str()), kInstallOk);
    EXPECT_EQ(ReadFile(home / ".jpilot" / "jpilot_to_install"),
              fs::canonical(home / "real" / "x.pdb").string() + "\n");
}

TEST_F(TemporaryHome, FolderQueueTakesTheLongestFileName) {
    const fs::path user = home / ".local" / "share" / "LVDImport" / "HotSync" / "Ann";
    fs::create_directories(user);
    const fs::path longest = home / (std::string(251, 'b') + ".pdb");  // 255 bytes, the usual limit
    WriteFile(longest, "database bytes");
    auto library = CreateFolderQueueInstallLibrary();
    ASSERT_EQ(library->GetUserCount(), 1);
    EXPECT_EQ(library->InstallFile("Ann", longest.c_str()), kInstallOk);
    EXPECT_EQ(ReadFile(user / "Install" / longest.filename()), "database bytes");
}

TEST_F(TemporaryHome, FolderQueueUsersAreTheFoldersUnderTheRoot) {
    auto library = CreateFolderQueueInstallLibrary();
    EXPECT_EQ(library->GetUserCount(), 0);

    const fs::path root = home / ".local" / "share" / "LVDImport" / "HotSync";
    fs::create_directories(root / "zed");
    fs::create_directories(root / "Ann");
    fs::create_directories(root / ".hidden");
    WriteFile(root / "not-a-user.txt", "");
    // Only visible folders count as users; the plain file and the dot folder are left out, and the
    // names come back sorted.
    EXPECT_EQ(QueryUserNames(*library), (std::vector<std::string>{"Ann", "zed"}));

    // A set XDG_DATA_HOME replaces ~/.local/share as the base, so only Bea is found.
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    fs::create_directories(home / "data" / "LVDImport" / "HotSync" / "Bea");
    EXPECT_EQ(QueryUserNames(*library), std::vector<std::string>{"Bea"});
}

TEST_F(TemporaryHome, FolderQueueCopiesAndNeverReplacesADifferentFile) {
    const fs::path user = home / ".local" / "share" / "LVDImport" / "HotSync" / "Ann";
    fs::create_directories(user);
    auto library = CreateFolderQueueInstallLibrary();
    ASSERT_EQ(library->GetUserCount(), 1);

    EXPECT_EQ(library->InstallFile("Ann", database.c_str()), kInstallOk);
    EXPECT_EQ(ReadFile(user / "Install" / "Atlas.pdb"), "database bytes");
    // Installing the same bytes again counts as already queued and succeeds.
    EXPECT_EQ(library->InstallFile("Ann", database.c_str()), kInstallOk) << "same bytes: already queued";

    WriteFile(database, "a newer database");
    // Different bytes under a name already queued are refused and the queued copy is kept; the
    // folder must still hold exactly one file afterwards.
    EXPECT_EQ(library->InstallFile("Ann", database.c_str()), kInstallNameTaken);
    EXPECT_EQ(ReadFile(user / "Install" / "Atlas.pdb"), "database bytes");
    EXPECT_EQ(std::distance(fs::directory_iterator(user / "Install"), fs::directory_iterator()), 1)
        << "no temporary file left behind";

    // Each name that is not a plain user folder under the root (an unknown, parent-relative, dot,
    // nested or empty name) is refused as an unknown user.
    for (const char* bad : {"Bob", "../Ann", ".", "Ann/Install", ""}) {
        EXPECT_EQ(library->InstallFile(bad, database.c_str()), kInstallUnknownUser) << bad;
    }
    EXPECT_EQ(library->InstallFile("Ann", (home / "missing.pdb").c_str()), kInstallCannotReadFile);
}

TEST_F(TemporaryHome, DesktopLibraryListsEveryBackEndSortedAndRoutesRequests) {
    fs::create_directories(home / ".jpilot");
    const fs::path root = home / ".local" / "share" / "LVDImport" / "HotSync";
    fs::create_directories(root / "zed");
    fs::create_directories(root / "Ann");
    auto library = CreateDesktopInstallLibrary();
    // The desktop library lists the users of both back ends in one sorted list and sends each
    // install to the back end that owns the name.
    EXPECT_EQ(QueryUserNames(*library), (std::vector<std::string>{"Ann", "J-Pilot", "zed"}));

    EXPECT_EQ(library->InstallFile("J-Pilot", database.c_str()), kInstallOk);
    EXPECT_EQ(ReadFile(home / ".jpilot" / "jpilot_to_install"), database.string() + "\n");
    EXPECT_EQ(library->InstallFile("zed", database.c_str()), kInstallOk);
    EXPECT_TRUE(fs::exists(root / "zed" / "Install" / "Atlas.pdb"));
    // Installing for zed must not create an Install folder for any other user.
    EXPECT_FALSE(fs::exists(root / "Ann" / "Install"));
    EXPECT_EQ(library->InstallFile("nobody", database.c_str()), kInstallUnknownUser);
}

}  // namespace
