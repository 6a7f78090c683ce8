// The database file as the handheld reads it: offsets, sizes, flags and
// header fields, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "layout_test_engine.h"

namespace {

// Builds a block made of `count` copies of `value`.
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t value) {
    return std::vector<std::uint8_t>(count, value);
}

TEST(Layout, EmptyDatabaseIsHeaderRecordListMarkerAndHeaderRecord) {
    LayoutEngine engine;
    engine.SetName("Atlas");
    engine.sorted = 1;
    std::vector<std::uint8_t> image;
    // The timestamps taken before and after Finalize bound the creation time, measured on the same
    // shifted clock that the header uses.
    const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr) + 2082844800LL);
    ASSERT_EQ(engine.Finalize(image), kImportOk);
    const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr) + 2082844800LL);

    // The image is 490 bytes: 78 header bytes, one 8-byte record-list entry, the 2-byte marker,
    // and the 402-byte header record.
    ASSERT_EQ(image.size(), 490u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 6), std::string("Atlas\0", 6));
    // The name field is 32 bytes, padded with NUL after the name.
    for (std::size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
    EXPECT_EQ(BigEndian16(image, 32), 0);  // attributes
    EXPECT_EQ(BigEndian16(image, 34), 1);  // version
    const std::uint32_t created = BigEndian32(image, 36);
    EXPECT_GE(created, before);
    EXPECT_LE(created, after);
    EXPECT_EQ(BigEndian32(image, 40), created);
    for (std::size_t at : {44u, 48u, 52u, 56u, 68u, 72u}) EXPECT_EQ(BigEndian32(image, at), 0u) << at;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 60), 8), "LeVuLVDB");
    EXPECT_EQ(BigEndian16(image, 76), 1);
    // The single record starts at 88, which is 78 + 8 for the list entry + 2 for the marker.
    EXPECT_EQ(BigEndian32(image, 78), 88u);
    EXPECT_EQ(BigEndian32(image, 82), 0u);  // attributes and unique ID
    // Two 0x99 marker bytes sit between the record list and the first record.
    EXPECT_EQ(image[86], 0x99);
    EXPECT_EQ(image[87], 0x99);

    // The first 18 bytes of the header record: the entry count at +4 is 0, and the word at +16 is
    // the sorted flag, 1 here. Everything after them is zero.
    const std::vector<std::uint8_t> expectedHeaderRecord = {0,    7,    0, 0, 0, 0, 0, 0, 0x0F,
                                                            0xFF, 0xF0, 0, 0, 2, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 88, image.begin() + 106), expectedHeaderRecord);
    for (std::size_t i = 106; i < 490; ++i) ASSERT_EQ(image[i], 0) << i;
}

TEST(Layout, OneEntryOneBlock) {
    LayoutEngine engine;
    engine.SetName("One");
    engine.AddEntry("A", 0, 0);
    const std::vector<std::uint8_t> block = {'A', 0, 0};
    engine.AddBlock(block);
    engine.SetDataRecordCount(1);
    std::vector<std::uint8_t> image;
    ASSERT_EQ(engine.Finalize(image), kImportOk);

    const std::size_t b = block.size();
    // The records are laid out as: header record at 112 (402 bytes), first-character record at 514
    // (1 byte), locator record at 515 (4 bytes), and the data record at 519, which holds a 2-byte
    // length word followed by the block.
    ASSERT_EQ(image.size(), 521 + b);
    EXPECT_EQ(BigEndian16(image, 76), 4);
    EXPECT_EQ(RecordOffsets(image), (std::vector<std::uint32_t>{112, 514, 515, 519}));
    EXPECT_EQ(image[110], 0x99);
    EXPECT_EQ(image[111], 0x99);
    EXPECT_EQ(BigEndian32(image, 112 + 4), 1u);  // entry count
    EXPECT_EQ(image[514], 'A');
    EXPECT_EQ(BigEndian32(image, 515), 0u);  // locator: record 0 block 0, offset 0
    // Bit 15 of the length word marks the last block in its record, so the word here is 0x8000 |
    // 3.
    EXPECT_EQ(BigEndian16(image, 519), 0x8000 | b);
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 521, image.end()), block);
}

// Record counts and sizes at the edges of the first-character and locator
// records: 61,439 first characters and 15,359 locators per record.
TEST(Layout, FirstCharacterAndLocatorRecordBoundaries) {
    struct Case {
        std::uint32_t entries;
        std::vector<std::uint32_t> firstCharSizes;
        std::vector<std::uint32_t> locatorSizes;
    };
    // At 4 bytes per locator, 15,359 locators make 61,436 bytes. For example, 61,440 entries fill
    // 4 locator records and leave 4 locators, which make 16 bytes.
    const Case cases[] = {
        {15359, {15359}, {61436}},
        {15360, {15360}, {61436, 4}},
        {30719, {30719}, {61436, 61436, 4}},
        {61439, {61439}, {61436, 61436, 61436, 61436, 12}},
        {61440, {61439, 1}, {61436, 61436, 61436, 61436, 16}},
    };
    for (const Case& c : cases) {
        LayoutEngine engine;
        // Alternating one-character subjects give distinct first characters, and each entry adds 5
        // bytes: 1 first character and a 4-byte locator.
        for (std::uint32_t i = 0; i < c.entries; ++i) engine.AddEntry(i % 2 ? "x" : "Y");
        engine.AddBlock({1, 2, 3});
        engine.SetDataRecordCount(1);
        std::vector<std::uint8_t> image;
        ASSERT_EQ(engine.Finalize(image), kImportOk);

        // The header record comes first; the single data record at the end is 2 + 3 bytes.
        std::vector<std::uint32_t> expected = {402};
        expected.insert(expected.end(), c.firstCharSizes.begin(), c.firstCharSizes.end());
        expected.insert(expected.end(), c.locatorSizes.begin(), c.locatorSizes.end());
        expected.push_back(5);
        EXPECT_EQ(RecordSizes(image), expected) << c.entries << " entries";
        // The 80 covers the 78 fixed bytes plus the 2-byte marker; each record adds an 8-byte list
        // entry.
        EXPECT_EQ(image.size(), 80 + 8 * expected.size() + 402 + 5 * c.entries + 5);
    }
}

// The grouping rule at its edge: a block joins while fill + length < 61,439,
// and the block before a new record carries bit 15.
TEST(Layout, DataRecordGroupingAtTheFillLimit) {
    // Fill counts stored sizes (2 + length). In the first case, 30,002 + 31,436 = 61,438 joins the
    // record, making it 61,440 bytes, and the 10-byte block then opens a record of 12 bytes. In
    // the second case, 30,002 + 31,437 = 61,439 opens a new record, and the 10-byte block joins it
    // (31,439 + 10 < 61,439).
    struct Case {
        std::uint16_t second;                  // length of the second block
        std::vector<std::uint32_t> dataSizes;  // expected data record sizes
        std::vector<bool> lastFlags;           // bit 15 of the three length words
    };
    // First block: 30,000 bytes, so the fill is 30,002 when the second comes.
    const Case cases[] = {
        {31436, {61440, 12}, {false, true, true}},              // 30,002 + 31,436 = 61,438: joins
        {31437, {30002, 31439 + 10 + 2}, {true, false, true}},  // = 61,439: opens a record
    };
    for (const Case& c : cases) {
        LayoutEngine engine;
        engine.AddEntry("a");
        engine.AddBlock(Bytes(30000, 'a'));
        engine.AddBlock(Bytes(c.second, 'b'));
        engine.AddBlock(Bytes(10, 'c'));
        // Each case passes its own expected record count, so no mismatch message is expected.
        engine.SetDataRecordCount(static_cast<std::int32_t>(c.dataSizes.size()));
        RecordingMessages messages;
        engine.SetServices(nullptr, &messages);
        std::vector<std::uint8_t> image;
        ASSERT_EQ(engine.Finalize(image), kImportOk);
        EXPECT_TRUE(messages.shown.empty());

        const std::vector<std::uint32_t> sizes = RecordSizes(image);
        ASSERT_EQ(sizes.size(), 3 + c.dataSizes.size());
        EXPECT_EQ(std::vector<std::uint32_t>(sizes.begin() + 3, sizes.end()), c.dataSizes) << c.second;
        // Walks the data records' length words; they must chain exactly to the end of the file,
        // across the record boundary.
        std::size_t at = RecordOffsets(image)[3];
        for (std::size_t k = 0; k < 3; ++k) {
            const std::uint16_t word = BigEndian16(image, at);
            EXPECT_EQ((word & 0x8000) != 0, c.lastFlags[k]) << "block " << k << ", second " << c.second;
            at += 2 + (word & 0x7FFF);
        }
        EXPECT_EQ(at, image.size());
    }
}

// A 30-character name leaves bytes 30 and 31 of the 32-byte field zero.
TEST(Layout, NameOfThirtyCharactersIsFollowedByNulAndZero) {
    LayoutEngine engine;
    const std::string name = "abcdefghijklmnopqrstuvwxyz0123";
    ASSERT_EQ(name.size(), 30u);
    engine.SetName(name.c_str());
    std::vector<std::uint8_t> image;
    ASSERT_EQ(engine.Finalize(image), kImportOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 30), name);
    EXPECT_EQ(image[30], 0);
    EXPECT_EQ(image[31], 0);
}

// Bytes from the earlier, longer name must not survive past the new name's NUL.
TEST(Layout, NameLeftoversOfAnEarlierLongerNameAreNotWritten) {
    LayoutEngine engine;
    engine.SetName("a much longer earlier name");
    engine.SetName("short");
    std::vector<std::uint8_t> image;
    ASSERT_EQ(engine.Finalize(image), kImportOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 6), std::string("short\0", 6));
    for (std::size_t i = 6; i < 32; ++i) EXPECT_EQ(image[i], 0) << i;
}

// The table holds one byte per entry, in entry order, with case kept. An empty subject gives 0x00,
// and a high byte is copied as is.
TEST(Layout, FirstCharacterTableFollowsEntryOrderAndKeepsCase) {
    LayoutEngine engine;
    engine.AddEntry("banana", 0, 0);
    engine.AddEntry("Apple", 0, 9);
    engine.AddEntry("", 0, 17);
    engine.AddEntry("\xE9t\xE9", 0, 19);
    engine.AddBlock({1});
    engine.SetDataRecordCount(1);
    std::vector<std::uint8_t> image;
    ASSERT_EQ(engine.Finalize(image), kImportOk);
    // The 4 table bytes come first and the locators follow them, so the locator of entry i is at
    // table + 4 + 4 * i. It reads as a 32-bit value, for example (0, 9) reads as 9.
    const std::uint32_t table = RecordOffsets(image)[1];
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + table, image.begin() + table + 4),
              (std::vector<std::uint8_t>{0x62, 0x41, 0x00, 0xE9}));
    // Locators follow, entry by entry, both words big-endian.
    EXPECT_EQ(BigEndian32(image, table + 4 + 4), 9u);
    EXPECT_EQ(BigEndian32(image, table + 4 + 12), 19u);
}

// 0x12345 is written as its low 16 bits, 0x2345, at offset 16 of the header record.
TEST(Layout, SortedWordIsTheLowSixteenBitsOfIsSorted) {
    LayoutEngine engine;
    engine.sorted = 0x12345;
    std::vector<std::uint8_t> image;
    ASSERT_EQ(engine.Finalize(image), kImportOk);
    EXPECT_EQ(BigEndian16(image, 88 + 16), 0x2345);
}

TEST(Layout, OneProgressStep) {
    // Both an empty database and a non-empty one must send exactly one step message with zero
    // parameters and no other message.
    for (int entries : {0, 3}) {
        LayoutEngine engine;
        for (int i = 0; i < entries; ++i) engine.AddEntry("s");
        if (entries > 0) {
            engine.AddBlock({1});
            engine.SetDataRecordCount(1);
        }
        RecordingProgress progress;
        engine.SetProgress(&progress);
        std::vector<std::uint8_t> image;
        ASSERT_EQ(engine.Finalize(image), kImportOk);
        EXPECT_EQ(progress.steps, 1);
        EXPECT_EQ(progress.other, 0);
    }
}

TEST(Layout, DataRecordCountThatDisagreesIsReportedAndWritingGoesOn) {
    LayoutEngine engine;
    engine.AddEntry("a");
    engine.AddBlock({1, 2});
    engine.SetDataRecordCount(2);
    RecordingMessages messages;
    engine.SetServices(nullptr, &messages);
    std::vector<std::uint8_t> image;
    EXPECT_EQ(engine.Finalize(image), kImportOk);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Record Numbers not the same (1 = 2)"});
    // 5 = 3 fixed records + the 2 data records the count claims, although the blocks fill only one
    // record.
    EXPECT_EQ(BigEndian16(image, 76), 5);  // the header keeps the pipeline's count
}

TEST(Layout, WriteFailureEndsWithWriteError) {
    // Writes to /dev/full fail; the test is skipped where that device is missing.
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    // With no buffering, the first write fails at once instead of at a later flush.
    std::setvbuf(full, nullptr, _IONBF, 0);  // let the first byte fail
    LayoutEngine engine;
    engine.AddEntry("a");
    engine.AddBlock({1, 2});
    engine.SetDataRecordCount(1);
    EXPECT_EQ(engine.FinalizeInto(full), kImportErrWrite);
    std::fclose(full);
}

TEST(Layout, FailedTableAllocationIsReportedAndNothingMoreIsWritten) {
    LayoutEngine engine;
    engine.AddEntry("a");
    engine.AddBlock({1, 2});
    engine.SetDataRecordCount(1);
    RecordingMessages messages;
    engine.SetServices(nullptr, &messages);
    // The writer stops once the failed allocation is reported: the file holds the 4-record list
    // and the header record, with no first-character table.
    engine.FailAllocationForTesting(1);
    std::vector<std::uint8_t> image;
    EXPECT_EQ(engine.Finalize(image), kImportErrNoMemory);
    EXPECT_EQ(messages.shown,
              std::vector<std::string>{"WriteLVDTextV2FinalizeWrite: Cannot Allocate memory - 'table'"});
    EXPECT_EQ(image.size(), 80u + 4 * 8 + 402);  // up to the header record, no table
}

TEST(Layout, WriteUIntHelpersAreBigEndian) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The derived struct exposes the protected static writers through using-declarations.
    struct Access : LayoutEngine {
        using CImportEngine::WriteUInt16;
        using CImportEngine::WriteUInt32;
        using CImportEngine::WriteUInt8;
    };
    EXPECT_TRUE(Access::WriteUInt8(file, 0xAB));
    EXPECT_TRUE(Access::WriteUInt16(file, 0x1234));
    EXPECT_TRUE(Access::WriteUInt32(file, 0xDEADBEEF));
    std::rewind(file);
    std::vector<std::uint8_t> bytes(7);
    ASSERT_EQ(std::fread(bytes.data(), 1, 7, file), 7u);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xAB, 0x12, 0x34, 0xDE, 0xAD, 0xBE, 0xEF}));
    std::fclose(file);

    std::FILE* full = std::fopen("/dev/full", "wb");
    // Returns quietly without /dev/full, after the big-endian checks have already run.
    if (full == nullptr) return;
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_FALSE(Access::WriteUInt8(full, 1));
    EXPECT_FALSE(Access::WriteUInt16(full, 1));
    EXPECT_FALSE(Access::WriteUInt32(full, 1));
    std::fclose(full);
}

}  // namespace
