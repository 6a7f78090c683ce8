/*
 * Checks the header reader against images from the document builder, which reports where it placed
 * the index and sections; ReadLvHeaderInfo must give back the same offsets, counts and raw fields
 * for both layouts. Truncated images, an altered image and a newer-version image must each be
 * refused with a non-empty message.
 */
#include "cli/lv_header.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace {

// Lets the unique_ptr close the temporary file on every return path of ReadImage, including the
// early one.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reads the header fields from an in-memory image through a temporary file.
bool ReadImage(const std::vector<std::uint8_t>& image, LvHeaderInfo& info, std::string& error) {
    // tmpfile gives an anonymous file that is removed once closed; if it cannot be created,
    // ReadImage returns false without setting a message.
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    if (!file) return false;
    // An empty image skips fwrite, so a zero-length file still reaches the reader.
    if (!image.empty()) std::fwrite(image.data(), 1, image.size(), file.get());
    return ReadLvHeaderInfo(file.get(), info, error);
}

std::vector<std::uint8_t> Build(const lvtools::LvBuildOptions& options,
                                lvtools::LvLayoutInfo* layout = nullptr) {
    // The entries are not in subject order, and the second text's 3000 characters are what lets
    // the first test expect continuation blocks (contBlockCount above 0).
    const std::vector<lvtools::LvEntry> entries = {{"Beta", "second"}, {"Alpha", std::string(3000, 'x')}};
    std::vector<std::uint8_t> image;
    std::string error;
    // A failed build records a test failure here but still returns the image, possibly empty, so
    // the caller's own assertions fail as well.
    EXPECT_TRUE(lvtools::BuildLvDocument(entries, options, image, error, layout)) << error;
    return image;
}

TEST(LvHeader, ReadsTheCurrentLayoutsFixedFields) {
    lvtools::LvBuildOptions options;
    options.version = 2001;
    // 7 rather than 1 shows that the sorted word is passed through as stored, not reduced to a
    // flag.
    options.sorted = 7;
    options.entryBlockSize = 1000;
    options.contBlockSize = 700;
    options.sections = {{0, 1, "abc"}, {5, 1, ""}};
    lvtools::LvLayoutInfo layout;
    const std::vector<std::uint8_t> image = Build(options, &layout);

    LvHeaderInfo info;
    std::string error;
    ASSERT_TRUE(ReadImage(image, info, error)) << error;
    EXPECT_FALSE(info.legacy);
    EXPECT_EQ(info.version, 2001u);
    EXPECT_EQ(info.entryCount, 2);
    EXPECT_EQ(info.sorted, 7u);
    EXPECT_EQ(info.sectionCount, 2u);
    EXPECT_EQ(info.indexOffset, layout.indexOffset);
    EXPECT_EQ(info.entrySectionOffset, layout.entrySectionOffset);
    EXPECT_EQ(info.contSectionOffset, layout.contSectionOffset);
    EXPECT_EQ(info.entryBlockSize, 1000);
    EXPECT_EQ(info.entryBlockCount, static_cast<std::int32_t>(layout.entryBlocks.size()));
    EXPECT_EQ(info.contBlockSize, 700);
    EXPECT_EQ(info.contBlockCount, static_cast<std::int32_t>(layout.contBlocks.size()));
    EXPECT_GT(info.contBlockCount, 0);
    EXPECT_EQ(LvTextEncoding(info), "compressed blocks");
}

TEST(LvHeader, ReadsTheLegacyLayoutAndNamesItsEncoding) {
    const struct {
        std::uint32_t version;
        const char* encoding;
    } cases[] = {{1991, "plain bytes"}, {1992, "4-bit text code"}, {1993, "4-bit text code"}};
    for (const auto& c : cases) {
        lvtools::LvBuildOptions options;
        options.layout = lvtools::LvLayout::kLegacy;
        options.version = c.version;
        options.legacyReserved = 0xABCD;
        LvHeaderInfo info;
        std::string error;
        ASSERT_TRUE(ReadImage(Build(options), info, error)) << error;
        EXPECT_TRUE(info.legacy);
        EXPECT_EQ(info.entryCount, 2);
        EXPECT_EQ(info.reservedWord, 0xABCDu);
        EXPECT_EQ(LvTextEncoding(info), c.encoding);
    }
}

// Every cut of a valid document either reads completely or names a problem;
// none reads past the end (the file is exactly the cut).
TEST(LvHeader, TruncatedAndForeignFilesAreRefusedWithAReason) {
    lvtools::LvBuildOptions options;
    const std::vector<std::uint8_t> image = Build(options);
    LvHeaderInfo info;
    std::string error;
    ASSERT_TRUE(ReadImage(image, info, error));
    // Every cut shorter than 12 bytes past the continuation section offset, from an empty file
    // upward, must fail and leave a message.
    const std::size_t headerEnd = static_cast<std::size_t>(info.contSectionOffset) + 12;
    for (std::size_t cut = 0; cut < headerEnd; ++cut) {
        std::vector<std::uint8_t> shorter(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
        error.clear();
        EXPECT_FALSE(ReadImage(shorter, info, error)) << "cut at " << cut;
        EXPECT_FALSE(error.empty()) << "cut at " << cut;
    }

    std::vector<std::uint8_t> foreign = image;
    // Flipping a single bit at offset 8 must be reported as a foreign file, not as a read or
    // version error.
    foreign[8] ^= 0x01;
    EXPECT_FALSE(ReadImage(foreign, info, error));
    EXPECT_NE(error.find("not a source document"), std::string::npos);

    std::vector<std::uint8_t> future = image;
    future[16] = 0xD2;  // version 2002
    EXPECT_FALSE(ReadImage(future, info, error));
    EXPECT_NE(error.find("2002"), std::string::npos);
}

}  // namespace
