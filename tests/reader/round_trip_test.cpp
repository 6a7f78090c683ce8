// Documents built by the builder (tools/lv_builder.h) read back, entry by
// entry, to exactly what they were built from.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "reader/source_document.h"
#include "tests/reader/reader_test_support.h"
#include "tools/lv_builder.h"

namespace {

using readertest::TempFile;

// Words and arbitrary bytes (never NUL), so blocks compress partly and every
// byte value occurs.
std::string RandomText(std::mt19937& random, std::size_t length) {
    // Word pieces, some with tabs, an at sign or parentheses, are mixed with random bytes.
    static const char* const kWords[] = {"the ",        "atlas ", "River ", "of ",
                                         "\t1link\t2 ", "@",      "sea; ",  "(x) "};
    std::string text;
    text.reserve(length);
    while (text.size() < length) {
        // One draw in four appends a random byte from 1 to 255, so NUL never appears inside a
        // string the reader returns as a C string.
        if (random() % 4 == 0) {
            text += static_cast<char>(1 + random() % 255);
        } else {
            text += kWords[random() % 8];
        }
    }
    // The last piece may overshoot the length, so resize cuts the text back to exactly `length`.
    text.resize(length);
    return text;
}

std::vector<lvtools::LvEntry> RandomEntries(unsigned seed, int count, std::size_t maxText,
                                            std::size_t maxSubject) {
    // A seeded generator, so each case gets the same entries on every run.
    std::mt19937 random(seed);
    std::vector<lvtools::LvEntry> entries;
    for (int i = 0; i < count; ++i) {
        lvtools::LvEntry entry;
        entry.subject = RandomText(random, random() % (maxSubject + 1));
        // Lengths spread over the whole range, with empty texts among them.
        entry.text = RandomText(random, i % 7 == 0 ? 0 : random() % (maxText + 1));
        entries.push_back(std::move(entry));
    }
    return entries;
}

// What the reader must deliver for a text at the writer's capacity.
std::string Expected(const std::string& text, bool legacy) {
    std::string expected = text;
    // A current-layout text longer than kMaxTextLength - 20 bytes is cut to that many bytes and
    // the " <TOO LONG>" marker is added. Legacy texts are never cut, but each '@' becomes a
    // newline.
    const std::size_t limit = CSourceDocument::kMaxTextLength - 20;
    if (!legacy && expected.size() > limit) expected = expected.substr(0, limit) + " <TOO LONG>";
    if (legacy) {
        for (char& c : expected) {
            if (c == '@') c = '\n';
        }
    }
    return expected;
}

void ExpectRoundTrip(const std::vector<lvtools::LvEntry>& entries, const lvtools::LvBuildOptions& options) {
    std::vector<std::uint8_t> image;
    std::string error;
    ASSERT_TRUE(lvtools::BuildLvDocument(entries, options, image, error)) << error;
    TempFile file(image);
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    ASSERT_EQ(document.GetEntryCount(), static_cast<std::int32_t>(entries.size()));
    // Legacy documents always report unsorted; current ones report the sorted value the builder
    // was given.
    EXPECT_EQ(document.IsSorted(), options.layout == lvtools::LvLayout::kLegacy ? 0 : options.sorted);
    const bool legacy = options.layout == lvtools::LvLayout::kLegacy;
    // Each buffer is one byte longer than the maximum, for the NUL, and the maximum itself is
    // passed as the capacity.
    std::vector<char> subject(static_cast<std::size_t>(document.GetMaxSubjectLength()) + 1);
    std::vector<char> text(static_cast<std::size_t>(document.GetMaxTextLength()) + 1);
    // Subjects first, then texts, the order the writer uses.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(
            document.GetSubject(static_cast<std::int32_t>(i), subject.data(), document.GetMaxSubjectLength()),
            kImportOk)
            << i;
        ASSERT_EQ(std::string(subject.data()), entries[i].subject) << "subject of entry " << i;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::uint32_t piece = 0;
        ASSERT_EQ(
            document.GetText(static_cast<std::int32_t>(i), &piece, text.data(), document.GetMaxTextLength()),
            kImportOk)
            << i;
        // Each text must arrive as a single piece, the last one.
        ASSERT_EQ(piece, kLastTextPiece);
        ASSERT_EQ(std::string(text.data()), Expected(entries[i].text, legacy)) << "text of entry " << i;
    }
}

struct RoundTripCase {
    const char* why;
    lvtools::LvBuildOptions options;
    int count;
    std::size_t maxText;
    std::size_t maxSubject;
};

std::vector<RoundTripCase> Cases() {
    std::vector<RoundTripCase> cases;
    lvtools::LvBuildOptions o;
    // All LvBuildOptions defaults.
    cases.push_back({"default blocks", o, 400, 3000, 40});

    o = {};
    o.entryBlockSize = 64;
    o.contBlockSize = 16;
    o.continuationThreshold = 20;
    o.textHeadBytes = 6;
    o.sorted = 1;
    // Blocks small enough that entry heads fall on block ends and continuation chains run across
    // many blocks.
    cases.push_back({"tiny blocks: heads at block ends, long chains", o, 300, 600, 30});

    o = {};
    o.version = 2001;
    o.encoding = lvtools::LvBlockEncoding::kLiteral;
    o.entryBlockSize = 100;
    o.contBlockSize = 7;
    o.continuationThreshold = 0;
    o.textHeadBytes = 0;
    o.prefixLowBits = 0x7F;
    o.sections = {{1, 1, "first"}, {2, 1, ""}};
    o.kind = lvtools::kLvKindAlternate;
    // Version 2001, literal blocks, 7-byte continuation blocks, the alternate kind and two
    // sections, one with an empty name.
    cases.push_back({"literal blocks, every text continued, sections", o, 200, 300, 20});

    o = {};
    o.entryBlockSize = 4500;
    o.contBlockSize = 4431;
    // 5,000 padding bytes follow the last block, so the file holds bytes behind it.
    o.trailingPadding = 5000;
    cases.push_back({"block sizes around the packed buffer's minimum", o, 300, 8000, 200});

    // A stream in one block need not fill it: small documents with large
    // block sizes are well formed.
    o = {};
    // A 1 MiB entry block size for a 20-entry document, so the single block is far from full.
    o.entryBlockSize = 1 << 20;
    o.contBlockSize = 70000;
    o.continuationThreshold = 100;
    o.textHeadBytes = 10;
    cases.push_back({"one large block per stream", o, 20, 500, 20});

    for (std::uint32_t version : {1991U, 1992U, 1993U}) {
        o = {};
        o.layout = lvtools::LvLayout::kLegacy;
        o.version = version;
        // Version 1991 stores plain text; 1992 and 1993 use the 4-bit code.
        cases.push_back({version == 1991 ? "legacy plain" : "legacy 4-bit code", o, 200, 2000, 300});
    }
    return cases;
}

TEST(SourceDocumentRoundTrip, ReadsBackWhatWasBuilt) {
    // Each case gets its own seed, so the cases differ from each other yet repeat between runs.
    unsigned seed = 1;
    for (const RoundTripCase& c : Cases()) {
        SCOPED_TRACE(c.why);
        ExpectRoundTrip(RandomEntries(seed++, c.count, c.maxText, c.maxSubject), c.options);
    }
}

TEST(SourceDocumentRoundTrip, MegabyteTextsAndTheCut) {
    std::mt19937 random(77);
    // Texts of exactly this length must arrive whole; one byte more is cut.
    const std::size_t limit = CSourceDocument::kMaxTextLength - 20;
    std::vector<lvtools::LvEntry> entries = {
        {"small before", "x"},
        {"one megabyte", RandomText(random, 1024 * 1024)},
        {"at the limit", RandomText(random, limit)},
        {"one past the limit", RandomText(random, limit + 1)},
        {"two and a half megabytes", RandomText(random, 2500 * 1000)},
        {"small after", "y"},
    };
    lvtools::LvBuildOptions current;
    // With 4,096-byte continuation blocks, the one-megabyte text spans 256 of them.
    current.contBlockSize = 4096;
    ExpectRoundTrip(entries, current);

    lvtools::LvBuildOptions smallBlocks;
    smallBlocks.entryBlockSize = 512;
    // With 300-byte blocks the same texts span thousands of continuation blocks.
    smallBlocks.contBlockSize = 300;
    ExpectRoundTrip(entries, smallBlocks);

    // Legacy texts are never cut: up to the capacity they arrive whole.
    entries.erase(entries.begin() + 3, entries.begin() + 5);
    lvtools::LvBuildOptions legacy;
    legacy.layout = lvtools::LvLayout::kLegacy;
    legacy.version = 1991;
    ExpectRoundTrip(entries, legacy);
}

}  // namespace
