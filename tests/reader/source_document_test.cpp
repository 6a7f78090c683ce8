// CSourceDocument through its engine operations, on documents made by the
// builder (tools/lv_builder.h) or assembled byte by byte where a fault needs
// exact placement.
#include "reader/source_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/reader/reader_test_support.h"
#include "tools/lv_builder.h"

namespace {

using readertest::BuildRawCurrent;
using readertest::ByteWriter;
using readertest::EntryHead;
using readertest::PatchWord;
using readertest::RawCurrentDocument;
using readertest::RawLayout;
using readertest::TempFile;
using Bytes = std::vector<std::uint8_t>;

// EXPECT rather than ASSERT, because the helper returns a value; a failed build hands back an
// empty image, which the later Open then rejects.
Bytes Build(const std::vector<lvtools::LvEntry>& entries, const lvtools::LvBuildOptions& options,
            lvtools::LvLayoutInfo* info = nullptr) {
    Bytes image;
    std::string error;
    EXPECT_TRUE(lvtools::BuildLvDocument(entries, options, image, error, info)) << error;
    return image;
}

// Texts are padded with " words" until they are at least textLength bytes long, so they may run a
// few bytes past it.
std::vector<lvtools::LvEntry> NumberedEntries(int count, std::size_t textLength = 20) {
    std::vector<lvtools::LvEntry> entries;
    for (int i = 0; i < count; ++i) {
        std::string text = "text of entry " + std::to_string(i) + ":";
        while (text.size() < textLength) text += " words";
        entries.push_back({"subject " + std::to_string(i), text});
    }
    return entries;
}

// The kind sits at byte 8 and the version at byte 16; 0x11, 0x22 and 0x33 fill the other words.
Bytes Header(std::uint32_t kind, std::uint32_t version) {
    ByteWriter w;
    w.U32(0x11).U32(0x22).U32(kind).U32(0x33).U32(version);
    return w.Data();
}

std::string Subject(CSourceDocument& document, std::int32_t index, ImportResult* result = nullptr,
                    std::int32_t capacity = CSourceDocument::kMaxSubjectLength) {
    // One byte past the capacity for the NUL, filled with 'Z' so that a missing terminator would
    // show in the returned string.
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, 'Z');
    const ImportResult r = document.GetSubject(index, buffer.data(), capacity);
    if (result != nullptr) *result = r;
    return buffer.data();
}

std::string Text(CSourceDocument& document, std::int32_t index, ImportResult* result = nullptr,
                 std::int32_t capacity = CSourceDocument::kMaxTextLength) {
    std::vector<char> buffer(static_cast<std::size_t>(capacity) + 1, 'Z');
    std::uint32_t piece = 0;
    const ImportResult r = document.GetText(index, &piece, buffer.data(), capacity);
    // Every call, even a failing one, must leave the piece as kLastTextPiece.
    EXPECT_EQ(piece, kLastTextPiece);
    if (result != nullptr) *result = r;
    return buffer.data();
}

// ---------------------------------------------------------------------------
// Open: header, version, tables

struct OpenCase {
    const char* why;
    Bytes image;
    ImportResult expected;
};

Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes WithWord(Bytes image, std::size_t at, std::uint32_t value) {
    PatchWord(image, at, value);
    return image;
}

std::vector<OpenCase> OpenCases() {
    lvtools::LvLayoutInfo info;
    lvtools::LvBuildOptions chained;
    // A low threshold and 16-byte continuation blocks put data in both block sections, so q and r
    // point at real sections.
    chained.continuationThreshold = 10;
    chained.textHeadBytes = 4;
    chained.contBlockSize = 16;
    const Bytes good = Build(NumberedEntries(3, 40), chained, &info);
    // q and r are file offsets of the entry and continuation sections. Each holds a length word,
    // the block count at +4, the block size at +8, then the block table.
    const std::size_t q = info.entrySectionOffset;
    const std::size_t r = info.contSectionOffset;

    lvtools::LvBuildOptions withSection;
    withSection.sections = {{7, 1, "abc"}};
    const Bytes sectioned = Build(NumberedEntries(2), withSection);

    ByteWriter legacyEmpty;
    // Version 1999 in 28 bytes: the word at 20 is an entry count of zero, and the word at 24 may
    // hold any value.
    legacyEmpty.Bytes(Header(lvtools::kLvKindPrimary, 1999)).U32(0).U32(0xABCD);
    ByteWriter legacyVersion0;
    legacyVersion0.Bytes(Header(lvtools::kLvKindAlternate, 0)).U32(0).U32(0);

    // Versions below 2000 open as legacy with the primary or the alternate kind, 2000 and 2001
    // open as current, and 2002 is unsupported; a wrong kind with version 2000 or 9999 is not a
    // source document. In current files byte 24 holds the entry count, 28 the section count and 32
    // the section list length, and sections start at 36 with a format word at +4. An entry section
    // needs at least one block; a continuation section may have none.
    return {
        {"shorter than the header", Bytes(19, 0), kImportErrRead},
        {"empty file", Bytes{}, kImportErrRead},
        {"wrong kind, current version", Header(0x10004298, 2000), kImportErrNotSourceDocument},
        {"wrong kind, version above 2001", Header(0, 9999), kImportErrNotSourceDocument},
        {"legacy 1999 after 28 bytes", legacyEmpty.Data(), kImportOk},
        {"legacy version 0, alternate kind", legacyVersion0.Data(), kImportOk},
        {"legacy header cut short", Concat(Header(lvtools::kLvKindPrimary, 1991), Bytes(6, 0)),
         kImportErrRead},
        {"version 2002", Concat(Header(lvtools::kLvKindPrimary, 2002), Bytes(64, 0)),
         kImportErrUnsupportedFormat},
        {"current document", good, kImportOk},
        {"version 2001", WithWord(good, 16, 2001), kImportOk},
        {"section of format 2", WithWord(sectioned, 36 + 4, 2), kImportErrUnsupportedFormat},
        {"section body past the end", WithWord(sectioned, 36 + 8, 0x7FFFFFF0), kImportErrSeek},
        {"more sections than the file holds", WithWord(good, 28, 0xFFFFFFFF), kImportErrRead},
        {"negative entry count", WithWord(good, 24, 0xFFFFFFFF), kImportErrRead},
        {"index larger than the file", WithWord(good, 24, 0x10000000), kImportErrRead},
        {"section list length past the end", WithWord(good, 32, 0x7FFFFFF0), kImportErrRead},
        {"entry block count 0", WithWord(good, q + 4, 0), kImportErrRead},
        {"negative entry block count", WithWord(good, q + 4, 0x80000000), kImportErrRead},
        {"entry block table larger than the file", WithWord(good, q + 4, 0x01000000), kImportErrRead},
        {"entry block size 0", WithWord(good, q + 8, 0), kImportErrUnsupportedFormat},
        {"negative entry block size", WithWord(good, q + 8, 0xFFFFFF00), kImportErrUnsupportedFormat},
        {"entry block size above the limit", WithWord(good, q + 8, CSourceDocument::kMaxBlockSize + 1),
         kImportErrUnsupportedFormat},
        // Two blocks, so the first must decompress to the full 8 MiB.
        {"entry block size the file cannot back", WithWord(WithWord(good, q + 4, 2), q + 8, 8 * 1024 * 1024),
         kImportErrRead},
        {"one entry block of a size far beyond the file", WithWord(good, q + 8, 8 * 1024 * 1024), kImportOk},
        {"entry section length past the end", WithWord(good, q, 0x7FFFFFF0), kImportErrSeek},
        {"continuation block count 0", WithWord(good, r + 4, 0), kImportOk},
        {"negative continuation block count", WithWord(good, r + 4, 0xFFFFFFFF), kImportErrRead},
        {"continuation table larger than the file", WithWord(good, r + 4, 0x00100000), kImportErrRead},
        {"continuation block size 0", WithWord(good, r + 8, 0), kImportErrUnsupportedFormat},
        {"cut inside the continuation table", Bytes(good.begin(), good.begin() + static_cast<long>(r) + 14),
         kImportErrRead},
    };
}

TEST(SourceDocumentOpen, AcceptsAndRefusesAsTabled) {
    for (const OpenCase& c : OpenCases()) {
        SCOPED_TRACE(c.why);
        // Each image gets its own temporary file and a fresh reader.
        TempFile file(c.image);
        CSourceDocument document;
        EXPECT_EQ(document.Open(file.Path()), c.expected);
        if (c.expected == kImportOk) {
            EXPECT_EQ(document.IsOpen(), 1);
        } else {
            // A failed Open serves nothing.
            EXPECT_EQ(document.IsOpen(), 0);
            EXPECT_EQ(document.GetEntryCount(), 0);
            ImportResult result = kImportOk;
            // Index 0 must report kImportErrNotOpen, not a read error from state left over by the
            // failed Open.
            Subject(document, 0, &result);
            EXPECT_EQ(result, kImportErrNotOpen);
        }
    }
}

TEST(SourceDocumentOpen, RefusesPathsItCannotOpenOrHold) {
    CSourceDocument document;
    // A null path, a missing path and a directory all fail at the open itself.
    EXPECT_EQ(document.Open(nullptr), kImportErrOpenFile);
    EXPECT_EQ(document.Open("/nonexistent/folder/file.lv"), kImportErrOpenFile);
    EXPECT_EQ(document.Open("/tmp"), kImportErrOpenFile);

    // An existing document behind a path of 256 characters or more is refused, not cut.
    const Bytes image = Build(NumberedEntries(1), lvtools::LvBuildOptions{});
    TempFile file(image);
    std::string folder = std::string(file.Path()) + ".d";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::string deep = folder;
    // Each mkdir adds a 27-character component until the path has at least 240 characters; the
    // file name then brings the whole path to exactly 255.
    while (deep.size() < 240) {
        deep += "/abcdefghijklmnopqrstuvwxyz";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    std::string path = deep + "/" + std::string(255 - deep.size() - 1, 'f');
    ASSERT_EQ(path.size(), 255U);
    {
        TempFile placed(image);
        // The temporary file is renamed to the long path. When `placed` goes out of scope it tries
        // to remove its old name, which no longer exists.
        ASSERT_EQ(std::rename(placed.Path(), path.c_str()), 0);
    }
    EXPECT_EQ(document.Open(path.c_str()), kImportOk);
    const std::string longer = path + "x";
    ASSERT_EQ(std::rename(path.c_str(), longer.c_str()), 0);
    // One more character makes 256. The open fails, and the document opened just before is closed,
    // as IsOpen shows.
    EXPECT_EQ(document.Open(longer.c_str()), kImportErrOpenFile);
    EXPECT_EQ(document.IsOpen(), 0);
    std::remove(longer.c_str());
    // Directories are removed deepest first, cutting off one component each time.
    while (deep.size() > folder.size()) {
        rmdir(deep.c_str());
        deep.resize(deep.rfind('/'));
    }
    rmdir(folder.c_str());
}

TEST(SourceDocumentOpen, ClosedEngineAnswersZero) {
    CSourceDocument document;
    auto expectZeros = [&document] {
        EXPECT_EQ(document.GetEntryCount(), 0);
        EXPECT_EQ(document.GetMaxSubjectLength(), 0);
        EXPECT_EQ(document.GetMaxTextLength(), 0);
        EXPECT_EQ(document.IsOpen(), 0);
        EXPECT_EQ(document.IsSorted(), 0);
    };
    expectZeros();
    lvtools::LvBuildOptions options;
    // An arbitrary sorted value shows that IsSorted returns the stored word, not just 0 or 1.
    options.sorted = 7;
    TempFile file(Build(NumberedEntries(4), options));
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    EXPECT_EQ(document.GetEntryCount(), 4);
    // After Open the maxima are 0xFFFFF subject bytes and 1,920,000 text bytes.
    EXPECT_EQ(document.GetMaxSubjectLength(), 0xFFFFF);
    EXPECT_EQ(document.GetMaxTextLength(), 1920000);
    EXPECT_EQ(document.IsSorted(), 7);
    document.Close();
    expectZeros();
    ImportResult result = kImportOk;
    Subject(document, 0, &result);
    EXPECT_EQ(result, kImportErrNotOpen);
    Text(document, 0, &result);
    EXPECT_EQ(result, kImportErrNotOpen);
    document.Close();  // nothing open: nothing happens
}

TEST(SourceDocumentOpen, LegacyDocumentIsNeverSorted) {
    lvtools::LvBuildOptions options;
    options.layout = lvtools::LvLayout::kLegacy;
    options.version = 1991;
    // The builder is asked for a sorted legacy document, and the reader still reports 0.
    options.sorted = 1;
    TempFile file(Build(NumberedEntries(2), options));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    EXPECT_EQ(document.IsSorted(), 0);
}

TEST(SourceDocumentOpen, SecondOpenStartsWithEmptyCaches) {
    lvtools::LvBuildOptions options;
    options.contBlockSize = 32;
    options.continuationThreshold = 10;
    // Sixty 100-byte texts with a threshold of 10 and 32-byte continuation blocks; reading entry
    // 55's text sets all three caches.
    TempFile first(Build(NumberedEntries(60, 100), options));
    TempFile second(Build({{"only", "one"}}, lvtools::LvBuildOptions{}));
    CSourceDocument document;
    ASSERT_EQ(document.Open(first.Path()), kImportOk);
    Text(document, 55);
    const auto before = document.GetCacheState();
    EXPECT_EQ(before.indexWindowFirst, 55);
    EXPECT_NE(before.currentEntryBlock, -1);
    EXPECT_NE(before.currentContBlock, -1);
    // Opening another file without calling Close resets each cache marker to -1.
    ASSERT_EQ(document.Open(second.Path()), kImportOk);
    const auto after = document.GetCacheState();
    EXPECT_EQ(after.indexWindowFirst, -1);
    EXPECT_EQ(after.currentEntryBlock, -1);
    EXPECT_EQ(after.currentContBlock, -1);
    EXPECT_EQ(document.GetEntryCount(), 1);
    // Entry 0 must come from the second file, not from blocks cached for the first.
    EXPECT_EQ(Subject(document, 0), "only");
    EXPECT_EQ(Text(document, 0), "one");
}

// ---------------------------------------------------------------------------
// Index window and block caches

TEST(SourceDocumentCaches, IndexWindowStartsAtTheEntryThatMissed) {
    TempFile file(Build(NumberedEntries(300), lvtools::LvBuildOptions{}));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    struct Step {
        std::int32_t entry;
        std::int32_t windowFirst;
        std::uint64_t loads;
    };
    // The window holds 50 entries starting at the entry that missed. Entry 120 loads 120 to 169,
    // so 169 and 121 hit. Entry 170 misses and starts a new window. Entry 119 lies before that
    // window and loads 119 to 168, which also serves 168. Entry 299 loads a window starting at the
    // last entry, and 298, just before it, misses again.
    const Step steps[] = {{120, 120, 1}, {169, 120, 1}, {121, 120, 1}, {170, 170, 2},
                          {119, 119, 3}, {168, 119, 3}, {299, 299, 4}, {298, 298, 5}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.entry);
        EXPECT_EQ(Subject(document, step.entry), "subject " + std::to_string(step.entry));
        EXPECT_EQ(document.GetCacheState().indexWindowFirst, step.windowFirst);
        EXPECT_EQ(document.GetCacheState().indexWindowLoads, step.loads);
    }
}

TEST(SourceDocumentCaches, OnePassTouchesEachBlockOnceAndTheIndexOncePer50Entries) {
    lvtools::LvBuildOptions options;
    options.entryBlockSize = 1024;
    options.contBlockSize = 512;
    options.continuationThreshold = 300;
    options.textHeadBytes = 100;
    lvtools::LvLayoutInfo info;
    // 1,234 texts of at least 400 bytes against a continuation threshold of 300.
    const auto entries = NumberedEntries(1234, 400);
    TempFile file(Build(entries, options, &info));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    for (std::int32_t i = 0; i < 1234; ++i) {
        ASSERT_EQ(Subject(document, i), entries[i].subject);
    }
    for (std::int32_t i = 0; i < 1234; ++i) {
        ASSERT_EQ(Text(document, i), entries[i].text);
    }
    const auto state = document.GetCacheState();
    // Two passes (subjects, then texts), each reloading the window 25 times
    // and every entry block once; the continuation blocks once in all.
    EXPECT_EQ(state.indexWindowLoads, 2 * 25U);
    // Each pass walks entries in stream order, so every entry block loads once per pass. 1,234
    // entries in windows of 50 give 25 window loads per pass: 24 full windows and one of 34.
    EXPECT_EQ(state.entryBlockLoads, 2 * info.entryBlocks.size());
    EXPECT_EQ(state.contBlockLoads, info.contBlocks.size());
}

TEST(SourceDocumentCaches, SameBlockTwiceReadsTheFileOnce) {
    TempFile file(Build(NumberedEntries(5), lvtools::LvBuildOptions{}));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    Subject(document, 0);
    Subject(document, 4);
    Text(document, 2);
    // All five small entries share one default-sized entry block, so two subject reads and one
    // text read load it once.
    EXPECT_EQ(document.GetCacheState().entryBlockLoads, 1U);
}

// ---------------------------------------------------------------------------
// Entry heads, look-ahead, continuation chains (hand-assembled documents)

struct HeadCase {
    const char* why;
    std::uint8_t prefix;
    std::uint32_t pointer;
    std::string expectedText;
};

TEST(SourceDocumentEntries, PrefixByteDecidesThePointer) {
    // Continuation stream: "CONT" then NUL at offset 0.
    const std::vector<HeadCase> cases = {
        {"prefix 0x7F: one byte, no pointer", 0x7F, 0, "head"},
        {"prefix 0x80: pointer follows", 0x80, 0, "headCONT"},
        {"pointer of all ones: no continuation", 0xFF, 0xFFFFFFFF, "head"},
    };
    // 0x7F has every bit set except the top one, and still no pointer follows. 0x80 reads a
    // pointer, here offset 0 of the continuation stream. A pointer of 0xFFFFFFFF means no
    // continuation even with the flag set.
    for (const HeadCase& c : cases) {
        SCOPED_TRACE(c.why);
        RawCurrentDocument raw;
        raw.entryStream = EntryHead("subj", "head", c.prefix, c.pointer);
        // The continuation text "CONT" ends at the NUL at offset 4.
        raw.contStream = {'C', 'O', 'N', 'T', 0};
        raw.index = {0};
        TempFile file(BuildRawCurrent(raw));
        CSourceDocument document;
        ASSERT_EQ(document.Open(file.Path()), kImportOk);
        EXPECT_EQ(Subject(document, 0), "subj");
        EXPECT_EQ(Text(document, 0), c.expectedText);
    }
}

TEST(SourceDocumentEntries, ContinuationChainsAcrossBlocks) {
    // Continuation blocks of 4 bytes: "abcd" "efgh" "\0xyz" "wxyz" "12\0\0"
    RawCurrentDocument raw;
    raw.contBlockSize = 4;
    // 20 bytes in five 4-byte blocks. The NULs at offsets 8 and 18 end the chains, and the byte at
    // 19 is padding.
    const std::string cont = std::string("abcdefgh") + '\0' + "xyzwxyz12" + '\0' + '\0';
    raw.contStream.assign(cont.begin(), cont.end());
    const Bytes e0 = EntryHead("chain", "", 0x80, 0);     // runs to a block that starts with NUL
    const Bytes e1 = EntryHead("mid", "H:", 0x80, 9);     // from the middle of block 2 over 3 into 4
    const Bytes e2 = EntryHead("neither", "", 0x00);      // no head text, no pointer
    const Bytes e3 = EntryHead("at end", "T", 0x80, 11);  // starts at the last byte of block 2
    // Heads are appended back to back, and each index word is the stream offset where its head
    // begins.
    for (const Bytes* e : {&e0, &e1, &e2, &e3}) {
        raw.index.push_back(static_cast<std::int32_t>(raw.entryStream.size()));
        raw.entryStream.insert(raw.entryStream.end(), e->begin(), e->end());
    }
    TempFile file(BuildRawCurrent(raw));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    // Pointer 0 runs through blocks 0 and 1 and stops at the NUL that opens block 2.
    EXPECT_EQ(Text(document, 0), "abcdefgh");
    // Pointer 9 starts at 'x' in block 2 and stops at the NUL at offset 18 in block 4; the head
    // text "H:" comes first.
    EXPECT_EQ(Text(document, 1), "H:xyzwxyz12");
    EXPECT_EQ(Text(document, 2), "");
    // Pointer 11 is the 'z' in the last byte of block 2.
    EXPECT_EQ(Text(document, 3), "Tzwxyz12");
    // Reading a subject after following a chain still finds the right entry head.
    EXPECT_EQ(Subject(document, 3), "at end");
}

TEST(SourceDocumentEntries, HeadRunsIntoTheLookAheadOfTheNextBlock) {
    // Entry blocks of 32 bytes; the second head starts at byte 13 and ends
    // deep in block 1. The last head crosses into the last block, behind which
    // the file ends at once or 6,000 bytes later.
    for (auto encoding : {lvtools::LvBlockEncoding::kLiteral, lvtools::LvBlockEncoding::kCompressed}) {
        for (std::uint32_t trailing : {0U, 6000U}) {
            SCOPED_TRACE(trailing);
            RawCurrentDocument raw;
            raw.entryBlockSize = 32;
            raw.encoding = encoding;
            raw.trailingBytes = trailing;
            const Bytes first = EntryHead("a", "bbbbbbbbb");  // 13 bytes
            // The second head is 1 + 16 + 1 + 18 + 1 = 37 bytes and covers bytes 13 to 49,
            // crossing from block 0 into block 1.
            const Bytes second = EntryHead("crossing subject", "crossing text head");
            raw.entryStream = first;
            raw.index = {0, 13};
            raw.entryStream.insert(raw.entryStream.end(), second.begin(), second.end());
            // Zero padding brings the stream to 94 bytes, two short of block 3, which starts at
            // 96.
            raw.entryStream.resize(32 * 3 - 2, 0);
            raw.index.push_back(static_cast<std::int32_t>(raw.entryStream.size()));
            const Bytes last = EntryHead("end", "of all");
            // The last head, 12 bytes, covers bytes 94 to 105 and so crosses into block 3, the
            // last block.
            raw.entryStream.insert(raw.entryStream.end(), last.begin(), last.end());
            TempFile file(BuildRawCurrent(raw));
            CSourceDocument document;
            ASSERT_EQ(document.Open(file.Path()), kImportOk);
            EXPECT_EQ(Subject(document, 1), "crossing subject");
            EXPECT_EQ(Text(document, 1), "crossing text head");
            EXPECT_EQ(Subject(document, 2), "end");
            EXPECT_EQ(Text(document, 2), "of all");
            // Entry 0 is read last, after blocks 2 and 3 were used, so the reader must go back to
            // block 0.
            EXPECT_EQ(Text(document, 0), "bbbbbbbbb");
        }
    }
}

TEST(SourceDocumentEntries, AtSignStaysInCurrentTexts) {
    // The current layout keeps '@' as written in both the subject and the text; legacy texts turn
    // it into a newline.
    TempFile file(Build({{"mail@host", "line@next"}}, lvtools::LvBuildOptions{}));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    EXPECT_EQ(Subject(document, 0), "mail@host");
    EXPECT_EQ(Text(document, 0), "line@next");
}

// ---------------------------------------------------------------------------
// The cut of long texts

TEST(SourceDocumentEntries, TextLongerThanCapacityLess20IsCut) {
    struct CutCase {
        std::int32_t capacity;
        std::size_t textLength;
        bool cut;
    };
    // A text longer than capacity - 20 is cut. Capacity 100 keeps an 80-byte text whole, and an
    // 81-byte text becomes 80 bytes plus " <TOO LONG>". Below capacity 20 the kept part is empty,
    // so even an empty text at capacity 19 comes back as the 11-character marker alone, and
    // capacity 11 just fits it.
    const CutCase cases[] = {
        {100, 80, false}, {100, 81, true}, {100, 5000, true}, {100, 0, false},
        {20, 0, false},   {19, 0, true},   {11, 3, true},
    };
    lvtools::LvBuildOptions options;
    options.entryBlockSize = 64;
    options.contBlockSize = 16;
    // Small blocks and a threshold of 30, so the longer texts continue across 16-byte blocks.
    options.continuationThreshold = 30;
    options.textHeadBytes = 5;
    std::vector<lvtools::LvEntry> entries;
    for (const CutCase& c : cases) {
        std::string text;
        for (std::size_t k = 0; k < c.textLength; ++k) text += static_cast<char>('a' + k % 26);
        entries.push_back({"s", text});
    }
    TempFile file(Build(entries, options));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CutCase& c = cases[i];
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << " length " << c.textLength);
        ImportResult result = kImportErrArgument;
        const std::string text = Text(document, static_cast<std::int32_t>(i), &result, c.capacity);
        EXPECT_EQ(result, kImportOk);
        // kept is capacity - 20, or 0 when the capacity is 20 or less.
        const std::size_t kept = c.capacity > 20 ? static_cast<std::size_t>(c.capacity - 20) : 0;
        const std::string expected =
            c.cut ? entries[i].text.substr(0, kept) + " <TOO LONG>" : entries[i].text;
        EXPECT_EQ(text, expected);
        // The returned text never exceeds the capacity.
        EXPECT_LE(text.size() + 1, static_cast<std::size_t>(c.capacity) + 1);
    }
    // No room even for the marker.
    ImportResult result = kImportOk;
    // Entry 0 (80 bytes) must be cut at capacity 10, and 10 cannot hold the 11-character marker,
    // so the call fails with an empty string.
    EXPECT_EQ(Text(document, 0, &result, 10), "");
    EXPECT_EQ(result, kImportErrBufferTooSmall);
}

TEST(SourceDocumentEntries, FullCapacityCutAt1919980Bytes) {
    const std::size_t limit = CSourceDocument::kMaxTextLength - 20;
    std::string whole(limit, 'w');
    // A letter every 997 bytes, so a shifted or repeated stretch of the text would not compare
    // equal.
    for (std::size_t k = 0; k < whole.size(); k += 997) whole[k] = static_cast<char>('A' + k % 23);
    std::string longer = whole + "X";
    lvtools::LvBuildOptions options;
    options.contBlockSize = 8192;
    TempFile file(Build({{"fits", whole}, {"one more", longer}}, options));
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    EXPECT_EQ(Text(document, 0), whole);
    EXPECT_EQ(Text(document, 1), whole + " <TOO LONG>");
}

// ---------------------------------------------------------------------------
// Arguments and failures of the current layout

TEST(SourceDocumentEntries, CurrentLayoutChecksArgumentsLikeTheLegacyOne) {
    for (auto layout : {lvtools::LvLayout::kCurrent, lvtools::LvLayout::kLegacy}) {
        SCOPED_TRACE(layout == lvtools::LvLayout::kCurrent ? "current" : "legacy");
        lvtools::LvBuildOptions options;
        options.layout = layout;
        options.version = layout == lvtools::LvLayout::kCurrent ? 2000 : 1991;
        TempFile file(Build(NumberedEntries(3), options));
        CSourceDocument document;
        ASSERT_EQ(document.Open(file.Path()), kImportOk);
        char buffer[64];
        std::uint32_t piece = 0;
        // A null output, a null piece pointer and a negative capacity are all argument errors; the
        // piece is still set on the null-output call.
        EXPECT_EQ(document.GetSubject(0, nullptr, 10), kImportErrArgument);
        EXPECT_EQ(document.GetText(0, &piece, nullptr, 10), kImportErrArgument);
        EXPECT_EQ(piece, kLastTextPiece);
        EXPECT_EQ(document.GetText(0, nullptr, buffer, 10), kImportErrArgument);
        EXPECT_EQ(document.GetSubject(0, buffer, -1), kImportErrArgument);
        // -1, the entry count 3 and the two 32-bit extremes are all out of range. Each call must
        // still clear buffer[0] and set the piece.
        for (std::int32_t index : {-1, 3, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000)}) {
            buffer[0] = 'Z';
            EXPECT_EQ(document.GetSubject(index, buffer, 63), kImportErrIndexRange);
            EXPECT_EQ(buffer[0], '\0');
            piece = 5;
            buffer[0] = 'Z';
            EXPECT_EQ(document.GetText(index, &piece, buffer, 63), kImportErrIndexRange);
            EXPECT_EQ(piece, kLastTextPiece);
            EXPECT_EQ(buffer[0], '\0');
        }
        // A subject longer than the buffer is cut to its capacity.
        EXPECT_EQ(document.GetSubject(1, buffer, 4), kImportOk);
        EXPECT_STREQ(buffer, "subj");
        EXPECT_EQ(document.GetSubject(1, buffer, 0), kImportOk);
        EXPECT_STREQ(buffer, "");
    }
}

struct DamageCase {
    const char* why;
    Bytes image;
    std::int32_t entry;
    ImportResult subjectResult;  // kImportOk: the subject still reads
    ImportResult textResult;
};

std::vector<DamageCase> DamageCases() {
    std::vector<DamageCase> cases;
    // Builds one 32-byte entry block holding alpha's 13-byte head (pointer 0) and beta's 8-byte
    // head, plus a 16-byte continuation stream in two 8-byte blocks that ends with its only NUL.
    auto base = [] {
        RawCurrentDocument raw;
        raw.entryBlockSize = 32;
        raw.contBlockSize = 8;
        const Bytes a = EntryHead("alpha", "A", 0x80, 0);
        const Bytes b = EntryHead("beta", "B");
        raw.entryStream = a;
        raw.entryStream.insert(raw.entryStream.end(), b.begin(), b.end());
        raw.index = {0, static_cast<std::int32_t>(a.size())};
        const std::string cont = std::string("0123456789ABCDE") + '\0';
        raw.contStream.assign(cont.begin(), cont.end());
        return raw;
    };
    RawLayout layout;
    // `layout` records the offsets used below to damage the image word by word.
    const Bytes good = BuildRawCurrent(base(), &layout);
    cases.push_back({"intact", good, 0, kImportOk, kImportOk});
    // Entry 0's index word becomes negative.
    cases.push_back({"negative index offset", WithWord(good, layout.indexOffset, 0xFFFFFFF0), 0,
                     kImportErrRead, kImportErrRead});
    // Entry 1's head offset becomes 160, beyond the 21-byte entry stream.
    cases.push_back({"index offset past the entry stream", WithWord(good, layout.indexOffset + 4, 32 * 5), 1,
                     kImportErrRead, kImportErrRead});
    // entrySection + 12 is the first table entry's block offset; + 16 is its packed length.
    cases.push_back({"entry block offset past the end", WithWord(good, layout.entrySection + 12, 0x7FFF0000),
                     0, kImportErrSeek, kImportErrSeek});
    cases.push_back({"entry block length 0", WithWord(good, layout.entrySection + 16, 0), 0, kImportErrRead,
                     kImportErrRead});
    cases.push_back({"entry block longer than the packed buffer",
                     WithWord(good, layout.entrySection + 16, 9000), 0, kImportErrRead, kImportErrRead});
    {
        RawCurrentDocument raw = base();
        // The last byte was the stream's only NUL.
        raw.contStream.back() = 'F';  // the chain never meets its NUL
        cases.push_back(
            {"chain past the last continuation block", BuildRawCurrent(raw), 0, kImportOk, kImportErrRead});
    }
    {
        RawCurrentDocument raw = base();
        // Byte 1 is the low byte of alpha's pointer, which becomes 240 against a 16-byte stream.
        // Byte 4, set below, is its top byte and makes the pointer 0x800000F0.
        raw.entryStream[1] = 0xF0;  // pointer 0xF0 far past the continuation stream
        cases.push_back(
            {"pointer past the continuation stream", BuildRawCurrent(raw), 0, kImportOk, kImportErrRead});
        raw.entryStream[4] = 0x80;  // negative pointer other than -1
        cases.push_back({"negative pointer", BuildRawCurrent(raw), 0, kImportOk, kImportErrRead});
    }
    {
        RawCurrentDocument raw = base();
        // An empty stream gives a continuation section with zero blocks, which Open accepts.
        raw.contStream.clear();  // no continuation blocks at all
        cases.push_back(
            {"pointer without continuation blocks", BuildRawCurrent(raw), 0, kImportOk, kImportErrRead});
    }
    {
        // A back-reference before the block's start inside the entry block.
        Bytes image = good;
        // The packed block (literal encoding here) now begins with a flag whose bit 7 is set and a
        // length-2 reference at distance 5, before any byte is written.
        image[layout.entryBlocksBase] = 0x80;
        image[layout.entryBlocksBase + 1] = 0x00;
        image[layout.entryBlocksBase + 2] = 0x05;
        cases.push_back({"back-reference before the block start", image, 0, kImportErrRead, kImportErrRead});
    }
    {
        Bytes image = good;
        // A reference at distance 0 breaks only the continuation block, so alpha's subject still
        // reads.
        image[layout.contBlocksBase] = 0x80;
        image[layout.contBlocksBase + 1] = 0x00;
        image[layout.contBlocksBase + 2] = 0x00;
        cases.push_back({"distance 0 in a continuation block", image, 0, kImportOk, kImportErrRead});
    }
    return cases;
}

TEST(SourceDocumentEntries, DamagedDocumentsGiveResultCodes) {
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.why);
        TempFile file(c.image);
        CSourceDocument document;
        ASSERT_EQ(document.Open(file.Path()), kImportOk);
        for (int pass = 0; pass < 2; ++pass) {  // a failure is not cached as success
            ImportResult result = kImportOk;
            const std::string subject = Subject(document, c.entry, &result);
            EXPECT_EQ(result, c.subjectResult);
            if (result == kImportOk) {
                EXPECT_EQ(subject, c.entry == 0 ? "alpha" : "beta");
            }
            const std::string text = Text(document, c.entry, &result);
            EXPECT_EQ(result, c.textResult);
            // A failed text leaves an empty string in the buffer.
            if (result != kImportOk) {
                EXPECT_EQ(text, "");
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Legacy layout

struct LegacyCase {
    std::uint32_t version;
    ImportResult textResult;
};

TEST(SourceDocumentLegacy, EncodingFollowsTheVersionsLastDigit) {
    // Subjects keep '@' while texts turn it into a newline. The third text carries control bytes,
    // high bytes and a tab.
    const std::vector<lvtools::LvEntry> entries = {
        {"First@Subject", "line one@line two (with) Capitals, punctuation; and 'quotes'."},
        {"Second", ""},
        {"Third", std::string("bytes \x01\x7F\xFE and\ttabs")},
    };
    // A last digit of 1 reads plain text, and 2 or 3 the 4-bit code. Versions 1990 and 1994 are
    // refused for texts only: Open and subjects still succeed. Version 1 also ends in 1.
    const LegacyCase cases[] = {{1991, kImportOk},
                                {1992, kImportOk},
                                {1993, kImportOk},
                                {1994, kImportErrUnsupportedFormat},
                                {1990, kImportErrUnsupportedFormat},
                                {1, kImportOk}};
    for (const LegacyCase& c : cases) {
        SCOPED_TRACE(c.version);
        lvtools::LvBuildOptions options;
        options.layout = lvtools::LvLayout::kLegacy;
        options.version = c.version;
        TempFile file(Build(entries, options));
        CSourceDocument document;
        ASSERT_EQ(document.Open(file.Path()), kImportOk);
        ASSERT_EQ(document.GetEntryCount(), 3);
        for (std::int32_t i = 0; i < 3; ++i) {
            // Subjects read whatever the text code; their at signs stay.
            EXPECT_EQ(Subject(document, i), entries[i].subject);
            ImportResult result = kImportOk;
            const std::string text = Text(document, i, &result);
            EXPECT_EQ(result, c.textResult);
            if (c.textResult == kImportOk) {
                std::string expected = entries[i].text;
                for (char& ch : expected) {
                    if (ch == '@') ch = '\n';
                }
                EXPECT_EQ(text, expected);
            } else {
                EXPECT_EQ(text, "");
            }
        }
    }
}

// A legacy document with one entry laid out by hand.
struct LegacyFixture {
    Bytes image;
    std::size_t subjectLengthAt = 0;
    std::size_t textLengthAt = 0;
};

LegacyFixture OneLegacyEntry(std::uint32_t version, std::uint32_t subjectLengthField,
                             const std::string& subject, const Bytes& encodedText) {
    ByteWriter w;
    // The header, an entry count of 1 at byte 20, a zero word at 24, and a one-entry offset table
    // at 28.
    w.Bytes(Header(lvtools::kLvKindPrimary, version)).U32(1).U32(0);
    w.U32(32);  // entry record right after the table
    LegacyFixture fixture;
    fixture.subjectLengthAt = w.Size();
    // The subject length word, then the subject bytes.
    w.U32(subjectLengthField).Bytes(subject);
    // The text record offset, pointing at the word right after itself.
    w.U32(static_cast<std::uint32_t>(w.Size() + 4));  // text record right behind
    fixture.textLengthAt = w.Size();
    // The text record: a length word, then the encoded bytes.
    w.U32(static_cast<std::uint32_t>(encodedText.size())).Bytes(encodedText);
    fixture.image = w.Data();
    return fixture;
}

TEST(SourceDocumentLegacy, SubjectLengthUsesLow16BitsButTheStepUsesAll32) {
    // 0x00010003: three subject bytes are read, the text record offset lies 65,539 bytes on.
    ByteWriter w;
    w.Bytes(Header(lvtools::kLvKindPrimary, 1991)).U32(1).U32(0).U32(32);
    w.U32(0x00010003).Bytes("abc");
    // The three subject bytes plus 65,536 padding bytes add up to the 65,539 that the full length
    // word steps over, landing on the text record offset.
    w.Bytes(std::string(0x10000, 'p'));
    w.U32(static_cast<std::uint32_t>(w.Size() + 4)).U32(4).Bytes("text");
    TempFile file(w.Data());
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    EXPECT_EQ(Subject(document, 0), "abc");
    EXPECT_EQ(Text(document, 0), "text");
}

TEST(SourceDocumentLegacy, TextLengthAgainstCapacity) {
    // 50 bytes fit capacity 50 but not 49; legacy texts are refused, not cut.
    const std::string text(50, 't');
    const LegacyFixture fixture = OneLegacyEntry(1991, 1, "s", Bytes(text.begin(), text.end()));
    TempFile file(fixture.image);
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    ImportResult result = kImportOk;
    EXPECT_EQ(Text(document, 0, &result, 50), text);
    EXPECT_EQ(result, kImportOk);
    EXPECT_EQ(Text(document, 0, &result, 49), "");
    EXPECT_EQ(result, kImportErrBufferTooSmall);
    // A subject read with capacity 0 still succeeds, as an empty string.
    EXPECT_EQ(Subject(document, 0, &result, 0), "");
    EXPECT_EQ(result, kImportOk);
}

TEST(SourceDocumentLegacy, NibbleTextThatOutgrowsTheCapacityIsRefused) {
    // 20 bytes of 0x01 decode to 39 characters " e e ...": the stored length
    // fits a capacity of 30, the decoded text does not.
    const LegacyFixture fixture = OneLegacyEntry(1992, 1, "s", Bytes(20, 0x01));
    TempFile file(fixture.image);
    CSourceDocument document;
    ASSERT_EQ(document.Open(file.Path()), kImportOk);
    ImportResult result = kImportOk;
    // Capacity 39 takes the whole decoded text.
    EXPECT_EQ(Text(document, 0, &result, 39).size(), 39U);
    EXPECT_EQ(result, kImportOk);
    EXPECT_EQ(Text(document, 0, &result, 30), "");
    EXPECT_EQ(result, kImportErrBufferTooSmall);
}

TEST(SourceDocumentLegacy, DamagedRecordsGiveResultCodes) {
    // The fixture: subject "abc", plain text "xy".
    const LegacyFixture fixture = OneLegacyEntry(1991, 3, "abc", Bytes{'x', 'y'});
    struct Case {
        const char* why;
        Bytes image;
        ImportResult subjectResult;
        ImportResult textResult;
    };
    // A subject length of 0xFFFF reads past the file end, and the text then fails at seeking,
    // because its record offset lies that far on. An entry count at byte 20 beyond the file, or a
    // negative one, makes Open itself fail with kImportErrRead.
    const Case cases[] = {
        {"intact", fixture.image, kImportOk, kImportOk},
        {"entry record offset past the end", WithWord(fixture.image, 28, 0x7FFFFFFF), kImportErrSeek,
         kImportErrSeek},
        {"subject longer than the file", WithWord(fixture.image, fixture.subjectLengthAt, 0xFFFF),
         kImportErrRead, kImportErrSeek},
        {"text length larger than the file", WithWord(fixture.image, fixture.textLengthAt, 0x7FFFFFF0),
         kImportOk, kImportErrRead},
        {"text length of 4 GiB - 1", WithWord(fixture.image, fixture.textLengthAt, 0xFFFFFFFF), kImportOk,
         kImportErrRead},
        {"entry table larger than the file", WithWord(fixture.image, 20, 0x00100000), kImportErrRead,
         kImportErrRead},
        {"negative entry count", WithWord(fixture.image, 20, 0xFFFFFFFF), kImportErrRead, kImportErrRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TempFile file(c.image);
        CSourceDocument document;
        const ImportResult opened = document.Open(file.Path());
        if (opened != kImportOk) {
            // Tables the file cannot hold are refused at once.
            EXPECT_EQ(opened, c.subjectResult);
            continue;
        }
        ImportResult result = kImportOk;
        Subject(document, 0, &result);
        EXPECT_EQ(result, c.subjectResult);
        Text(document, 0, &result);
        EXPECT_EQ(result, c.textResult);
    }
}

}  // namespace
