// The Import command over the real reader and writer, on the sample documents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "reader/source_document.h"
#include "tests/ui/fake_platform.h"

namespace {

namespace fs = std::filesystem;

// Answers the probes from the real file system and builds the reader's CSourceDocument as the
// engine, while keeping the fake's log, dialogs and recording bar.
class RealEnginePlatform : public FakePlatform {
public:
    bool ProbeRead(const std::string& path) override {
        log.push_back("probeRead:" + path);
        return std::ifstream(path).good();
    }
    bool ProbeWrite(const std::string& path) override {
        log.push_back("probeWrite:" + path);
        // A destination counts as writable only when it already exists, and that answer decides
        // whether the overwrite question is asked.
        return fs::exists(path);
    }
    bool ProbeCreate(const std::string& path) override {
        log.push_back("probeCreate:" + path);
        // Opening a std::ofstream creates the file or truncates an existing one.
        return std::ofstream(path).good();
    }
    bool NamesSameFile(const std::string& a, const std::string& b) override {
        // Uses the base class's comparison instead of the fake's sameFile flag.
        return IImportPlatform::NamesSameFile(a, b);
    }
    std::unique_ptr<CImportEngine> CreateEngine() override { return std::make_unique<CSourceDocument>(); }
};

class RealEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs in separate folders, and leftovers from an earlier
        // run are removed first.
        dir = fs::temp_directory_path() / ("lvd_ui_engine_test_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(RealEngine, SampleConvertsWithTwoStepsPerEntryPlusTwo) {
    RealEnginePlatform platform;
    const std::string destination = (dir / "Atlas.pdb").string();
    ASSERT_EQ(RunImportCommand({LVD_SAMPLES_DIR "/Atlas.lv", destination, "Atlas", false}, platform),
              ImportOutcome::kConverted);
    EXPECT_EQ(platform.log.back(), "message:12 Sorted Records Imported");

    std::size_t steps = 0;
    // Only step messages are counted: 12 entries give 2·12+2 = 26 steps. The range set first is
    // 27, one more than the steps, and the last message puts the bar back at 0.
    for (const auto& m : platform.progress.messages) steps += m.message == kProgressStepIt ? 1 : 0;
    EXPECT_EQ(steps, 2u * 12 + 2);
    ASSERT_FALSE(platform.progress.messages.empty());
    EXPECT_EQ(platform.progress.messages.front().lParam, 2 * 12 + 3);
    EXPECT_EQ(platform.progress.messages.back().message, kProgressSetPos);
    EXPECT_EQ(platform.progress.messages.back().wParam, 0);

    std::ifstream in(destination, std::ios::binary);
    // The file begins with the name as a NUL-terminated string, and bytes 60 to 67 hold an
    // eight-byte tag.
    char header[68] = {};
    ASSERT_TRUE(in.read(header, sizeof header));
    EXPECT_STREQ(header, "Atlas");
    EXPECT_EQ(std::string(header + 60, 8), "LeVuLVDB");
}

TEST_F(RealEngine, LegacyDocumentIsReportedUnsorted) {
    RealEnginePlatform platform;
    ASSERT_EQ(RunImportCommand({LVD_SAMPLES_DIR "/Atlas-legacy.lv", (dir / "L.pdb").string(), "L", false},
                               platform),
              ImportOutcome::kConverted);
    EXPECT_EQ(platform.log.back(), "message:12  Unsorted Records Imported");
}

// The real reader refuses plain text at Open with code 9, so no range or step ever reaches the
// bar.
TEST_F(RealEngine, FileThatIsNotASourceDocumentGivesCode9AndLeavesTheBarAlone) {
    RealEnginePlatform platform;
    const std::string notDocument = (dir / "notes.lv").string();
    std::ofstream(notDocument) << "These are plain notes, not a Lorevault document at all.";
    EXPECT_EQ(RunImportCommand({notDocument, (dir / "n.pdb").string(), "n", true}, platform),
              ImportOutcome::kOpenFailed);
    EXPECT_EQ(platform.log.back(), "message:Cannot Initialize Import Engine (9)");
    EXPECT_TRUE(platform.progress.messages.empty());
}

}  // namespace
