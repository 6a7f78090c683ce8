// The decoder reads every database the writer makes and refuses damaged
// ones with a reason, never reading outside the image.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "layout_test_engine.h"
#include "writer/pdb_decoder.h"

namespace {

// Builds a byte vector from int literals, so the cases can list bytes such as 0x80 without
// narrowing casts.
std::vector<std::uint8_t> Hex(std::initializer_list<int> bytes) {
    std::vector<std::uint8_t> out;
    for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

std::vector<std::uint8_t> Text(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Blocks and the slices they expand to; the compressed forms are the
// compressor's own examples, so the two sides agree on the token set.
TEST(ExpandPalmDocBlock, ExpandsEveryTokenKind) {
    struct Case {
        std::vector<std::uint8_t> block;
        std::vector<std::uint8_t> slice;
    };
    const Case cases[] = {
        {Hex({0x61, 0x62, 0x63, 0x80, 0x18, 0x64}), Text("abcabcd")},
        {Hex({0x61, 0x80, 0x0F, 0x80, 0x5F, 0x80, 0xA8, 0x61}), Text(std::string(25, 'a'))},
        {Hex({0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x20, 0x80, 0x37, 0x6F, 0xF7, 0x6F, 0x72, 0x6C, 0x64}),
         Text("hello hello hello world")},
        {Hex({0xE1, 0x20}), Text(" a ")},
        {Hex({0x61, 0xFF}), Hex({0x61, 0x20, 0x7F})},
        {Hex({0x61, 0x02, 0x01, 0x02, 0x62, 0x01, 0x03}), Hex({0x61, 0x01, 0x02, 0x62, 0x03})},
        {Hex({0x08, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x02, 0x88, 0x89}),
         Hex({0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89})},
        {Hex({0x00}), Hex({0x00})},
        {{}, {}},
    };
    for (const Case& c : cases) {
        // Starting from one marker byte shows that the expansion replaces out rather than
        // appending to it. The last case shows that an empty block expands to an empty slice.
        std::vector<std::uint8_t> out = {0xEE};  // replaced, not appended to
        EXPECT_TRUE(ExpandPalmDocBlock(c.block.data(), c.block.size(), 4095, out));
        EXPECT_EQ(out, c.slice);
    }
}

TEST(ExpandPalmDocBlock, RefusesTokensThatReachOutside) {
    struct Case {
        std::vector<std::uint8_t> block;
        std::size_t limit;
        const char* why;
    };
    const Case cases[] = {
        {Hex({0x03, 0x81, 0x82}), 4095, "literal run longer than the input left"},
        {Hex({0x61, 0x80}), 4095, "back-reference cut after its first byte"},
        {Hex({0x61, 0x62, 0x80, 0x18}), 4095, "distance 3 before a 2-byte output"},
        {Hex({0x61, 0x80, 0x00}), 4095, "distance 0"},
        {Hex({0x80, 0x08}), 4095, "back-reference into an empty output"},
        {Hex({0x61, 0x62, 0x63}), 2, "output past the limit"},
        {Hex({0x61, 0xE1}), 2, "folded space past the limit"},
        {Hex({0x61, 0x80, 0x0F}), 5, "copy past the limit"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out;
        // Even when a block is refused, out may not grow past the limit. The last three cases
        // probe this with a plain byte, a folded space and a copy.
        EXPECT_FALSE(ExpandPalmDocBlock(c.block.data(), c.block.size(), c.limit, out)) << c.why;
        EXPECT_LE(out.size(), c.limit) << c.why;
    }
}

std::vector<std::pair<std::string, std::string>> SampleEntries() {
    std::vector<std::pair<std::string, std::string>> entries = {{"Zebra",
                                                                 "striped\t\x11"
                                                                 "0>horse\t\x12"},
                                                                {"apple", ""},
                                                                {"", "no subject"}};
    // Enough text for several data records of literal blocks (14 per record).
    for (int i = 0; i < 40; ++i) {
        // Forty entries of 1,000 + 97 × i copies of one letter, 115,660 bytes of text in all,
        // enough to spill into a second data record.
        entries.push_back({"entry " + std::to_string(i), std::string(static_cast<std::size_t>(1000 + 97 * i),
                                                                     static_cast<char>('a' + i % 26))});
    }
    return entries;
}

std::vector<std::uint8_t> SampleImage() {
    LayoutEngine engine;
    engine.SetName("Sample");
    engine.sorted = 1;
    engine.BuildLiteral(SampleEntries());
    std::vector<std::uint8_t> image;
    // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
    // returns a value.
    EXPECT_EQ(engine.Finalize(image), kImportOk);
    return image;
}

TEST(DecodeLVDDatabase, ReadsBackEveryEntryAndTheHeaderFields) {
    const std::vector<std::uint8_t> image = SampleImage();
    DecodedDatabase database;
    std::string error;
    // DecodeLVDDatabase fills database and returns true, or it returns false with a reason in
    // error, which ASSERT prints.
    ASSERT_TRUE(DecodeLVDDatabase(image, database, error)) << error;
    EXPECT_EQ(database.name, "Sample");
    EXPECT_EQ(database.type, "LeVu");
    EXPECT_EQ(database.creator, "LVDB");
    EXPECT_EQ(database.version, 1);
    EXPECT_EQ(database.sorted, 1);
    EXPECT_EQ(database.dataRecordCount, 2u);  // 14 full slices, then 14 and the rest
    // For this small sample, one header record, one first-character record and one locator record
    // come before the data records.
    EXPECT_EQ(database.recordCount, 1 + 1 + 1 + database.dataRecordCount);
    const auto expected = SampleEntries();
    EXPECT_EQ(database.entryCount, expected.size());
    ASSERT_EQ(database.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(database.entries[i].subject, expected[i].first) << i;
        EXPECT_EQ(database.entries[i].text, expected[i].second) << i;
    }
}

TEST(DecodeLVDDatabase, EmptyDatabase) {
    LayoutEngine engine;
    std::vector<std::uint8_t> image;
    ASSERT_EQ(engine.Finalize(image), kImportOk);
    DecodedDatabase database;
    std::string error;
    ASSERT_TRUE(DecodeLVDDatabase(image, database, error)) << error;
    EXPECT_EQ(database.entries.size(), 0u);
    // With no entries, only the header record is written.
    EXPECT_EQ(database.recordCount, 1);
}

void Put16(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value) {
    // .at() makes a damage aimed past the image end throw instead of writing outside the image.
    image.at(at) = static_cast<std::uint8_t>(value >> 8);
    image.at(at + 1) = static_cast<std::uint8_t>(value);
}

// Where the length word of the flagged block of the data record at `record` is.
std::size_t LastBlock(const std::vector<std::uint8_t>& image, std::size_t record) {
    // Each block starts with a big-endian length word. The walk skips 2 + length bytes per block
    // until it reaches a word whose top bit is set, which marks the record's last block.
    std::size_t at = record;
    while ((image.at(at) & 0x80) == 0) at += 2 + BigEndian16(image, at);
    return at;
}

// One damage per row, and the words the decoder must find for it.
TEST(DecodeLVDDatabase, NamesTheFirstProblem) {
    const std::vector<std::uint8_t> good = SampleImage();
    const std::vector<std::uint32_t> offsets = RecordOffsets(good);
    // Record offsets 0 to 3 are the header, first-character, locator and first data records.
    const std::size_t header = offsets[0], firstChars = offsets[1], locators = offsets[2], data = offsets[3];
    struct Case {
        const char* expected;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Expected texts are substrings of the decoder's error, so each row checks that the damage is
    // named and not just refused.
    const Case cases[] = {
        {"shorter than the 78-byte", [](auto& im) { im.resize(60); }},
        {"not NUL-terminated", [](auto& im) { std::fill(im.begin(), im.begin() + 32, 'x'); }},
        {"type is 'TEXt'", [](auto& im) { std::copy_n("TEXt", 4, im.begin() + 60); }},
        {"creator is 'REAd'", [](auto& im) { std::copy_n("REAd", 4, im.begin() + 64); }},
        {"no records", [](auto& im) { Put16(im, 76, 0); }},
        {"runs past the end", [](auto& im) { Put16(im, 76, 0xFFFF); }},
        {"not 0x99 0x99", [&](auto& im) { im[header - 1] = 0; }},
        {"not after record", [](auto& im) { im[78 + 8 * 2 + 3] = 0; }},
        {"past the end of the", [](auto& im) { im[78 + 8 * 3] = 0x7F; }},
        {"header record version is 6", [&](auto& im) { Put16(im, header, 6); }},
        {"slice size is 4096", [&](auto& im) { Put16(im, header + 8, 4096); }},
        {"record size is 61439", [&](auto& im) { Put16(im, header + 10, 61439); }},
        {"200000 entries need 19 records before the data",
         [&](auto& im) {
             // The entry count is a 32-bit field split over two words at header + 4 and header +
             // 6; 200,000 is 0x00030D40, written high word first.
             Put16(im, header + 4, 200000 >> 16);
             Put16(im, header + 6, 200000 & 0xFFFF);
         }},
        {"first-character record 1 holds", [&](auto& im) { Put16(im, header + 6, 42); }},
        {"first-character table holds 0x7A", [&](auto& im) { im[firstChars] = 'z'; }},
        {"located at stream byte", [&](auto& im) { Put16(im, locators + 4 * 1 + 2, 7); }},
        {"names data record 9", [&](auto& im) { Put16(im, locators, 9 << 7); }},
        {"names block 100", [&](auto& im) { Put16(im, locators, 100); }},
        {"offset 4095", [&](auto& im) { Put16(im, locators + 2, 4095); }},
        {"runs past the record's end", [&](auto& im) { Put16(im, LastBlock(im, offsets.back()), 0xFFFF); }},
        {"empty block", [&](auto& im) { Put16(im, data, 0); }},
        {"not a valid compressed block", [&](auto& im) { im[data + 2] = 0x80; }},
        {"has 1 bytes after its last block", [&](auto& im) { im.push_back('x'); }},
        {"ends inside a block's length word",
         [&](auto& im) {
             // Clearing the top bit of the last block's length word makes the decoder expect
             // another block, and the one extra byte leaves it inside that block's length word.
             im[LastBlock(im, offsets.back())] &= 0x7F;
             im.push_back('x');
         }},
        {"expands to less than 4095 bytes but is not the last",
         [&](auto& im) {
             // Shorten data record 0's first block by one byte: the record grows a
             // gap no block may leave, so move the lost byte to the file's end.
             const std::uint16_t word = BigEndian16(im, data);
             Put16(im, data, static_cast<std::uint16_t>(word - 1));
             // Removes the block's last byte so the shortened length word matches the bytes that
             // follow. The record still parses block by block, but this block expands to fewer
             // bytes.
             im.erase(im.begin() + static_cast<std::ptrdiff_t>(data + 2 + word - 1));
             // Every record after data record 0, from entry 4 on, now starts one byte earlier, so
             // its 32-bit offset in the record list at 78 + 8 × r is lowered by one.
             for (std::size_t r = 4; r < offsets.size(); ++r) {
                 const std::size_t entry = 78 + 8 * r;
                 const std::uint32_t shifted = BigEndian32(im, entry) - 1;
                 Put16(im, entry, static_cast<std::uint16_t>(shifted >> 16));
                 Put16(im, entry + 2, static_cast<std::uint16_t>(shifted));
             }
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the good image, so exactly one damage is present.
        std::vector<std::uint8_t> image = good;
        c.damage(image);
        DecodedDatabase database;
        std::string error;
        EXPECT_FALSE(DecodeLVDDatabase(image, database, error)) << c.expected;
        EXPECT_NE(error.find(c.expected), std::string::npos)
            << "wanted '" << c.expected << "', got '" << error << "'";
    }
}

TEST(DecodeLVDDatabase, RefusesEveryTruncation) {
    const std::vector<std::uint8_t> good = SampleImage();
    // Goes byte by byte through the first 600 bytes, where the Palm header and record list lie,
    // then in steps of 97. Every prefix shorter than the whole image must be refused with a
    // reason.
    for (std::size_t size = 0; size < good.size(); size += (size < 600 ? 1 : 97)) {
        const std::vector<std::uint8_t> image(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size));
        DecodedDatabase database;
        std::string error;
        EXPECT_FALSE(DecodeLVDDatabase(image, database, error)) << size;
        EXPECT_FALSE(error.empty()) << size;
    }
}

}  // namespace
