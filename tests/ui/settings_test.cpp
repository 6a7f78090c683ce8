/*
 * Checks that LoadSettings and SaveSettings round-trip a small INI file holding one flag and two
 * paths. It also checks that loading falls back, setting by setting, to defaults when the file is
 * absent, unreadable or damaged. Both path defaults are whatever the caller passes in, so each
 * assertion can tell a value that was read from a fallback. A fixture gives every test its own
 * empty folder named after the process ID, and the last test checks how SettingsFilePath and
 * DefaultSettingsPath build paths from HOME and XDG_CONFIG_HOME.
 */
#include "ui/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("lvd_settings_test_" + std::to_string(getpid()));
        // Clears anything an earlier run with the same process ID left behind, so each test starts
        // from an empty folder.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "LVDImport.INI").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps the CRLF and NUL bytes of the damaged-file cases exactly as written.
    void Write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    fs::path dir;
    std::string file;
};

TEST_F(SettingsFile, AbsentFileGivesTheDefaults) {
    const LVDSettings settings = LoadSettings(file, "/home/ann/*.*");
    EXPECT_EQ(settings.hotSync, 1);
    EXPECT_EQ(settings.lastOpenFilePath, "/home/ann/*.*");
    EXPECT_EQ(settings.lastSavedFilePath, "/home/ann/*.*");
}

TEST_F(SettingsFile, RoundTripKeepsLongPathsAndSemicolons) {
    LVDSettings written;
    written.hotSync = 0;
    written.lastOpenFilePath = "/" + std::string(300, 'x') + " ;not a comment=really.lv";
    written.lastSavedFilePath = "/out/[Path]/Atlas.pdb";
    // The long path checks that no line-length cap cuts a stored value. The ';', '=' and brackets
    // inside values must not be taken for a comment, a second key or a section header.
    ASSERT_TRUE(SaveSettings(file, written, "/d"));
    const LVDSettings read = LoadSettings(file, "/d");
    EXPECT_EQ(read.hotSync, 0);
    EXPECT_EQ(read.lastOpenFilePath, written.lastOpenFilePath);
    EXPECT_EQ(read.lastSavedFilePath, written.lastSavedFilePath);
}

TEST_F(SettingsFile, WritesTheKnownLayout) {
    ASSERT_TRUE(SaveSettings(file, LVDSettings{1, "/b/Atlas.lv", "/o/Atlas.pdb"}, "/d"));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(
        text,
        "[Preferences]\nHotSync=1\n\n[Path]\nLastOpenFilePath=/b/Atlas.lv\nLastSavedFilePath=/o/Atlas.pdb\n");
    // Only the settings file may remain, so any temporary file the save writes through must be
    // gone afterwards.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "temporary file left";
}

TEST_F(SettingsFile, ReadsWhatItCanOfADamagedFile) {
    struct Case {
        const char* what;
        std::string text;
        int hotSync;
        const char* open;
        const char* saved;
    };
    const Case cases[] = {
        {"binary garbage", std::string("\x00\xff\xfe[\x01=\n\x80\x80", 9), 1, "/d", "/d"},
        {"keys in the wrong section", "[Path]\nHotSync=0\n[Preferences]\nLastOpenFilePath=/x\n", 1, "/d",
         "/d"},
        {"unterminated section and non-numeric flag",
         "[Preferences\nHotSync=0\n[Preferences]\nHotSync=yes\n[Path]\nLastSavedFilePath=/s\n", 1, "/d",
         "/s"},
        {"case-insensitive names, CRLF, blanks, comments",
         "; comment\r\n[preferences]\r\n  hotsync = 0 \r\n[PATH]\r\n#x\r\nlastopenfilepath = /o \r\n", 0,
         "/o", "/d"},
        {"one line far longer than any setting",
         "[Path]\nLastOpenFilePath=/" + std::string(200000, 'y') + "\n", 1, "/d", "/d"},
        {"the lines behind an overlong one",
         "[Path]\nLastOpenFilePath=/" + std::string(200000, 'y') + "\nLastSavedFilePath=/s\n", 1, "/d", "/s"},
        {"an overlong last line without a line break",
         "[Path]\nLastSavedFilePath=/s\nLastOpenFilePath=/" + std::string(70000, 'y'), 1, "/d", "/s"},
    };
    // Each case rewrites the same file. The expected values show that an overlong line is dropped
    // on its own while the lines after it are still read.
    for (const Case& c : cases) {
        Write(c.text);
        const LVDSettings settings = LoadSettings(file, "/d");
        EXPECT_EQ(settings.hotSync, c.hotSync) << c.what;
        EXPECT_EQ(settings.lastOpenFilePath, c.open) << c.what;
        EXPECT_EQ(settings.lastSavedFilePath, c.saved) << c.what;
    }
}

TEST_F(SettingsFile, UnreadableFileOrFolderGivesDefaults) {
    fs::create_directories(dir / "folder.INI");
    EXPECT_EQ(LoadSettings((dir / "folder.INI").string(), "/d").lastOpenFilePath, "/d");
    EXPECT_FALSE(SaveSettings((dir / "folder.INI").string(), LVDSettings{}, "/d"));
}

TEST_F(SettingsFile, PathWithALineBreakIsStoredAsTheDefault) {
    // The path with a line break would put a HotSync=0 line into the file. Instead the default is
    // written in its place, and the other two settings are kept.
    ASSERT_TRUE(SaveSettings(file, LVDSettings{1, "/a\nHotSync=0", "/b"}, "/d"));
    const LVDSettings read = LoadSettings(file, "/d");
    EXPECT_EQ(read.lastOpenFilePath, "/d");
    EXPECT_EQ(read.hotSync, 1);
    EXPECT_EQ(read.lastSavedFilePath, "/b");
}

TEST(SettingsLocation, ConfigFolderFromTheEnvironment) {
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = oldConfig != nullptr ? oldConfig : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";

    // XDG_CONFIG_HOME is used only when it is an absolute path; a relative or missing one falls
    // back to HOME followed by .config.
    setenv("HOME", "/home/ann", 1);
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(SettingsFilePath("LVDImport"), "/cfg/LVDImport.INI");
    setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    EXPECT_EQ(SettingsFilePath("LVDImport"), "/home/ann/.config/LVDImport.INI");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsFilePath("LVDImport"), "/home/ann/.config/LVDImport.INI");
    EXPECT_EQ(DefaultSettingsPath(), "/home/ann/*.*");

    // Restores the environment so later tests in the process see what they started with.
    setenv("HOME", savedHome.c_str(), 1);
    if (oldConfig != nullptr) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

}  // namespace
