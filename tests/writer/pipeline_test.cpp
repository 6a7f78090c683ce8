// Import end to end over a reader that serves entries from memory: what the
// written database holds, where each entry is found, the limits, progress,
// and every failure path leaving nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fake_reader_engine.h"
#include "layout_test_engine.h"
#include "writer/pdb_decoder.h"

namespace {

using Entries = std::vector<FakeEntry>;

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/lvd_pipeline_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("chmod -R u+w '" + path_ + "'; rm -rf '" + path_ + "'").c_str());
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

DecodedDatabase Decode(const std::vector<std::uint8_t>& image) {
    DecodedDatabase database;
    std::string error;
    EXPECT_TRUE(DecodeLVDDatabase(image, database, error)) << error;
    return database;
}

// Locator of entry i, read from the file: (first word, offset).
std::pair<std::uint16_t, std::uint16_t> Locator(const std::vector<std::uint8_t>& image, std::uint32_t n,
                                                std::uint32_t i) {
    const std::uint32_t firstChars = (n + 61438) / 61439;
    const std::size_t at = RecordOffsets(image).at(1 + firstChars) + 4 * std::size_t{i};
    return {BigEndian16(image, at), BigEndian16(image, at + 2)};
}

TEST(Import, NullArgumentsChangeNothing) {
    TempDir dir;
    FakeReaderEngine engine(Entries{{"a", "b"}});
    RecordingWaitCursor cursor;
    RecordingProgress progress;
    engine.SetServices(&cursor, nullptr);
    const std::string path = dir.File("x.pdb");
    EXPECT_EQ(engine.Import(nullptr, "Name", &progress), kImportErrArgument);
    EXPECT_EQ(engine.Import(path.c_str(), nullptr, &progress), kImportErrArgument);
    EXPECT_EQ(cursor.begun, 0);
    EXPECT_EQ(progress.steps, 0);
    EXPECT_EQ(engine.subjectCalls, 0);
    EXPECT_STREQ(engine.DestinationPath(), "");
    EXPECT_FALSE(Exists(path));
}

TEST(Import, DestinationThatCannotBeOpenedIsOpenFile) {
    TempDir dir;
    FakeReaderEngine engine(Entries{{"a", "b"}});
    RecordingWaitCursor cursor;
    engine.SetServices(&cursor, nullptr);
    for (const std::string& path : {std::string(), dir.File("missing/x.pdb"), dir.path()}) {
        EXPECT_EQ(engine.Import(path.c_str(), "Name", nullptr), kImportErrOpenFile) << "'" << path << "'";
        EXPECT_TRUE(engine.WriterMemoryReleased());
    }
    EXPECT_EQ(cursor.begun, 3);
    EXPECT_EQ(cursor.ended, 3);
}

// A path or name the fixed members cannot hold is refused whole, never cut.
TEST(Import, OverlongPathOrNameIsRefusedNotCut) {
    TempDir dir;
    FakeReaderEngine engine(Entries{{"a", "b"}});
    const std::string name31(31, 'n');
    std::string fits = dir.File("");
    fits += std::string(255 - fits.size(), 'p');
    const std::string tooLong = fits + "q";
    EXPECT_EQ(engine.Import(tooLong.c_str(), "Name", nullptr), kImportErrOpenFile);
    EXPECT_FALSE(Exists(fits));
    EXPECT_EQ(engine.Import(fits.c_str(), (name31 + "x").c_str(), nullptr), kImportErrArgument);
    EXPECT_FALSE(Exists(fits));
    ASSERT_EQ(engine.Import(fits.c_str(), name31.c_str(), nullptr), kImportOk);
    EXPECT_EQ(Decode(ReadFile(fits)).name, name31);
}

TEST(Import, EmptyDocument) {
    TempDir dir;
    FakeReaderEngine engine;
    RecordingProgress progress;
    RecordingWaitCursor cursor;
    engine.SetServices(&cursor, nullptr);
    const std::string path = dir.File("empty.pdb");
    ASSERT_EQ(engine.Import(path.c_str(), "Empty", &progress), kImportOk);
    const std::vector<std::uint8_t> image = ReadFile(path);
    ASSERT_EQ(image.size(), 490u);
    EXPECT_EQ(BigEndian32(image, 78), 88u);
    EXPECT_EQ(engine.LastDataRecordCount(), 0);
    EXPECT_EQ(progress.steps, 2);
    EXPECT_EQ(progress.other, 0);
    EXPECT_EQ(cursor.begun, 1);
    EXPECT_EQ(cursor.ended, 1);
    EXPECT_EQ(Decode(image).entries.size(), 0u);
}

TEST(Import, OneEntryWithEmptyText) {
    TempDir dir;
    FakeReaderEngine engine(Entries{{"A", ""}});
    const std::string path = dir.File("one.pdb");
    ASSERT_EQ(engine.Import(path.c_str(), "One", nullptr), kImportOk);
    const std::vector<std::uint8_t> image = ReadFile(path);
    ASSERT_GE(image.size(), 521u);
    EXPECT_EQ(RecordOffsets(image), (std::vector<std::uint32_t>{112, 514, 515, 519}));
    const std::uint16_t word = BigEndian16(image, 519);
    EXPECT_EQ(word & 0x8000, 0x8000);
    EXPECT_EQ(image.size(), 521u + (word & 0x7FFF));
    EXPECT_EQ(Locator(image, 1, 0), std::make_pair(std::uint16_t{0}, std::uint16_t{0}));
    const DecodedDatabase database = Decode(image);
    EXPECT_EQ(database.blockCount, 1u);
    EXPECT_EQ(database.dataRecordCount, 1u);
    ASSERT_EQ(database.entries.size(), 1u);
    EXPECT_EQ(database.entries[0].subject, "A");
    EXPECT_EQ(database.entries[0].text, "");
}

// Slices are 4,095 bytes: a stream of exactly that yields one block, one
// byte more a second block of one byte; an entry at 4,095 x k starts block k.
TEST(Import, SliceBoundaries) {
    struct Case {
        std::vector<std::size_t> textLengths;  // subjects are one letter: stream = sum(3 + text)
        std::uint32_t blocks;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> locators;
    };
    const Case cases[] = {
        {{4092}, 1, {{0, 0}}},
        {{4093}, 2, {{0, 0}}},
        {{4092, 0}, 2, {{0, 0}, {1, 0}}},
        {{4092, 4092, 3}, 3, {{0, 0}, {1, 0}, {2, 0}}},
        {{4000, 100, 8000}, 3, {{0, 0}, {0, 4003}, {1, 11}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<FakeEntry> entries;
        std::size_t start = 0;
        for (std::size_t length : c.textLengths) {
            entries.push_back(
                {std::string(1, static_cast<char>('a' + entries.size())), IncompressibleText(length, start)});
            start += length;
        }
        FakeReaderEngine engine(entries);
        const std::string path = dir.File("s.pdb");
        ASSERT_EQ(engine.Import(path.c_str(), "S", nullptr), kImportOk);
        const std::vector<std::uint8_t> image = ReadFile(path);
        const DecodedDatabase database = Decode(image);
        EXPECT_EQ(database.blockCount, c.blocks);
        for (std::uint32_t i = 0; i < c.locators.size(); ++i) {
            EXPECT_EQ(Locator(image, static_cast<std::uint32_t>(entries.size()), i), c.locators[i])
                << "entry " << i;
        }
        ASSERT_EQ(database.entries.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(database.entries[i].text, entries[i].text);
    }
}

// With text that does not compress, every block is as long as its slice, so
// the record fill is known: 14 full blocks bring it to 57,358, and a last
// block of 4,080 bytes reaches 61,438 (joins) while 4,081 reaches 61,439
// (opens data record 1). Entries that begin in the block that opens the new
// record move there as block 0; the one that began before keeps record 0.
TEST(Import, GroupingAtTheFillLimitAndTheBackwardLocatorWalk) {
    struct Case {
        std::size_t lastBlock;
        std::uint32_t dataRecords;
        std::uint16_t movedWord;  // locator word of the entries in the last block
    };
    const Case cases[] = {{4080, 1, 14}, {4081, 2, 1 << 7}};
    for (const Case& c : cases) {
        TempDir dir;
        // Entry 0 fills 14 slices and 10 bytes of the 15th; entries 1 to 3 begin
        // in the 15th block, whose size is c.lastBlock.
        const std::size_t stream = 14 * 4095 + c.lastBlock;
        std::vector<FakeEntry> entries = {{"a", IncompressibleText(14 * 4095 + 10 - 3)}};
        entries.push_back({"b", IncompressibleText(5, 60000)});
        entries.push_back({"c", IncompressibleText(6, 60100)});
        const std::size_t used = 14 * 4095 + 10 + 8 + 9;
        entries.push_back({"d", IncompressibleText(stream - used - 3, 70000)});
        FakeReaderEngine engine(entries);
        const std::string path = dir.File("g.pdb");
        ASSERT_EQ(engine.Import(path.c_str(), "G", nullptr), kImportOk);
        const std::vector<std::uint8_t> image = ReadFile(path);
        const std::vector<std::uint32_t> sizes = RecordSizes(image);
        ASSERT_EQ(sizes.size(), 3 + c.dataRecords);
        if (c.dataRecords == 1) {
            EXPECT_EQ(sizes[3], 61440u);
        } else {
            EXPECT_EQ(sizes[3], 14u * 4097);
            EXPECT_EQ(sizes[4], c.lastBlock + 2);
        }
        EXPECT_EQ(Locator(image, 4, 0), std::make_pair(std::uint16_t{0}, std::uint16_t{0}));
        EXPECT_EQ(Locator(image, 4, 1), std::make_pair(c.movedWord, std::uint16_t{10}));
        EXPECT_EQ(Locator(image, 4, 2), std::make_pair(c.movedWord, std::uint16_t{18}));
        EXPECT_EQ(Locator(image, 4, 3), std::make_pair(c.movedWord, std::uint16_t{27}));
        const DecodedDatabase database = Decode(image);
        EXPECT_EQ(database.dataRecordCount, c.dataRecords);
        ASSERT_EQ(database.entries.size(), 4u);
        EXPECT_EQ(database.entries[3].text, entries[3].text);
    }
}

// A locator has 9 bits for the data record: records 0 to 511. Each entry
// here fills exactly one data record (14 incompressible full slices), so entry
// k begins in record k. 512 entries fit; a 513th would begin in record 512;
// and a last entry that begins in record 511 but runs into a 513th record is
// refused too. A refused document leaves an empty file.
TEST(Import, DataRecordLimit) {
    struct Case {
        std::size_t entries;
        std::size_t lastExtra;  // bytes the last entry has beyond its record; 4,081 open the next
        ImportResult expected;
    };
    const Case cases[] = {{512, 0, kImportOk}, {513, 0, kImportErrTooLarge}, {512, 4081, kImportErrTooLarge}};
    const std::size_t perRecord = 14 * 4095;
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<FakeEntry> entries;
        for (std::size_t k = 0; k < c.entries; ++k) {
            const std::size_t extra = k + 1 == c.entries ? c.lastExtra : 0;
            entries.push_back({"e", IncompressibleText(perRecord - 3 + extra, k * perRecord)});
        }
        FakeReaderEngine engine(entries);
        engine.maxText = 70000;
        const std::string path = dir.File("big.pdb");
        EXPECT_EQ(engine.Import(path.c_str(), "Big", nullptr), c.expected) << c.entries;
        EXPECT_TRUE(engine.WriterMemoryReleased());
        const std::vector<std::uint8_t> image = ReadFile(path);
        if (c.expected == kImportOk) {
            const DecodedDatabase database = Decode(image);
            EXPECT_EQ(database.dataRecordCount, 512u);
            EXPECT_EQ(Locator(image, 512, 511), std::make_pair(std::uint16_t{511 << 7}, std::uint16_t{0}));
            ASSERT_EQ(database.entries.size(), 512u);
            EXPECT_EQ(database.entries[511].text, entries[511].text);
        } else {
            EXPECT_EQ(image.size(), 0u) << c.entries;
        }
    }
}

TEST(Import, UnreadableTextBecomesTildeAndTheConversionGoesOn) {
    TempDir dir;
    FakeReaderEngine engine(Entries{{"first", "one"}, {"second", "lost", true}, {"third", "three"}});
    const std::string path = dir.File("t.pdb");
    ASSERT_EQ(engine.Import(path.c_str(), "T", nullptr), kImportOk);
    const DecodedDatabase database = Decode(ReadFile(path));
    ASSERT_EQ(database.entries.size(), 3u);
    EXPECT_EQ(database.entries[0].text, "one");
    EXPECT_EQ(database.entries[1].text, "~");
    EXPECT_EQ(database.entries[2].text, "three");
    EXPECT_EQ(engine.textCalls, 3);  // one call per entry: the reader ends every text at once
}

TEST(Import, ProgressStepsAreTwoPerEntryPlusTwo) {
    for (int n : {1, 7}) {
        TempDir dir;
        std::vector<FakeEntry> entries;
        for (int i = 0; i < n; ++i) entries.push_back({"s" + std::to_string(i), "text"});
        FakeReaderEngine engine(entries);
        RecordingProgress progress;
        const std::string path = dir.File("p.pdb");
        ASSERT_EQ(engine.Import(path.c_str(), "P", &progress), kImportOk);
        EXPECT_EQ(progress.steps, 2 * n + 2);
        EXPECT_EQ(progress.other, 0);
    }
}

TEST(Import, RoundTripKeepsSubjectsTextsNameAndSortedFlag) {
    TempDir dir;
    std::vector<FakeEntry> entries = {
        {"Zebra", "Striped horse of Africa.\nLine two."},
        {"", "an entry without a subject"},
        {"apple", ""},
        {"\xC9t\xE9", "bytes from 128 up: \x80\x81\xFF and low ones \x01\x02\x03"},
        {"long", IncompressibleText(20000, 5) + " " + std::string(9000, 'z')},
    };
    for (int i = 0; i < 300; ++i)
        entries.push_back({"entry " + std::to_string(i), "text of entry " + std::to_string(i * 7)});
    FakeReaderEngine engine(entries);
    engine.sorted = 1;
    const std::string path = dir.File("r.pdb");
    ASSERT_EQ(engine.Import(path.c_str(), "Round trip", nullptr), kImportOk);
    EXPECT_TRUE(engine.WriterMemoryReleased());
    const DecodedDatabase database = Decode(ReadFile(path));
    EXPECT_EQ(database.name, "Round trip");
    EXPECT_EQ(database.sorted, 1);
    EXPECT_EQ(database.entryCount, entries.size());
    ASSERT_EQ(database.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(database.entries[i].subject, entries[i].subject) << i;
        EXPECT_EQ(database.entries[i].text, entries[i].text) << i;
    }
}

// Links become entry numbers found among the sorted subjects: the pipeline
// must have read and sorted every subject before the first text.
TEST(Import, TagsAreConvertedAgainstTheSortedSubjects) {
    TempDir dir;
    FakeReaderEngine engine(Entries{
        {"zebra",
         "see \t\x11"
         "Mango>the fruit\t\x12 end"},
        {"apple",
         "\t\x11"
         "APPLE\t\x12"},
        {"Mango", "a\t\x08 b\t\x09  c"},
        {"kiwi",
         "see \t\x11"
         "cherry>red\t\x12 end"},
    });
    const std::string path = dir.File("l.pdb");
    ASSERT_EQ(engine.Import(path.c_str(), "L", nullptr), kImportOk);
    const DecodedDatabase database = Decode(ReadFile(path));
    ASSERT_EQ(database.entries.size(), 4u);
    EXPECT_EQ(database.entries[0].text,
              "see \t\x11"
              "2>the fruit\t\x12 end");
    EXPECT_EQ(database.entries[1].text,
              "\t\x11"
              "1>APPLE\t\x12");
    EXPECT_EQ(database.entries[2].text, "a\nb\n\n c");
    EXPECT_EQ(database.entries[3].text, "see cherry>red end");
}

// The working buffers are sized by what they hold: long subjects with a small
// text capacity must not overrun the stream buffer (checked under ASan).
TEST(Import, LongSubjectsWithSmallTextCapacity) {
    TempDir dir;
    std::vector<FakeEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back({IncompressibleText(9000, static_cast<std::size_t>(i) * 9000), "t"});
    FakeReaderEngine engine(entries);
    engine.maxSubject = 9000;
    engine.maxText = 1;
    const std::string path = dir.File("ls.pdb");
    ASSERT_EQ(engine.Import(path.c_str(), "LS", nullptr), kImportOk);
    const DecodedDatabase database = Decode(ReadFile(path));
    ASSERT_EQ(database.entries.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(database.entries[i].subject, entries[i].subject);
}

// Length of a subject is 16 bits in the layout: 65,535 bytes fit, 65,536 do
// not, and the document is refused rather than written with a wrong length.
TEST(Import, SubjectLengthLimit) {
    for (std::size_t length : {std::size_t{65535}, std::size_t{65536}}) {
        TempDir dir;
        FakeReaderEngine engine(Entries{{"small", "x"}, {std::string(length, 's'), "y"}});
        engine.maxSubject = 70000;
        const std::string path = dir.File("sl.pdb");
        const ImportResult result = engine.Import(path.c_str(), "SL", nullptr);
        EXPECT_TRUE(engine.WriterMemoryReleased());
        if (length == 65535) {
            ASSERT_EQ(result, kImportOk);
            EXPECT_EQ(Decode(ReadFile(path)).entries.at(1).subject.size(), length);
        } else {
            EXPECT_EQ(result, kImportErrTooLarge);
            EXPECT_EQ(ReadFile(path).size(), 0u);
        }
    }
}

// The destination must never be the file being read, however it is spelled:
// it would be cut to nothing before a single entry was read.
TEST(Import, DestinationThatIsTheSourceIsRefusedAndLeftAlone) {
    TempDir dir;
    const std::string source = dir.File("book.lv");
    {
        std::ofstream out(source, std::ios::binary);
        out << "source bytes that must survive";
    }
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    ASSERT_EQ(::link(source.c_str(), dir.File("hard.lv").c_str()), 0);
    ASSERT_EQ(::symlink(source.c_str(), dir.File("soft.lv").c_str()), 0);
    FakeReaderEngine engine(Entries{{"a", "b"}});
    ASSERT_TRUE(engine.OpenSourceStream(source.c_str()));
    for (const std::string& path : {source, dir.File("sub/../book.lv"), dir.File("./book.lv"),
                                    dir.File("hard.lv"), dir.File("soft.lv")}) {
        EXPECT_EQ(engine.Import(path.c_str(), "Same", nullptr), kImportErrOpenFile) << path;
        const std::vector<std::uint8_t> bytes = ReadFile(source);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "source bytes that must survive") << path;
    }
    EXPECT_EQ(engine.Import(dir.File("other.pdb").c_str(), "Other", nullptr), kImportOk);
}

// Bytes that fail only when the stream is flushed or closed still fail the
// conversion.
TEST(Import, WriteErrorAtFlushIsWriteError) {
    if (!Exists("/dev/full")) GTEST_SKIP() << "/dev/full is not available";
    FakeReaderEngine empty;
    EXPECT_EQ(empty.Import("/dev/full", "Full", nullptr), kImportErrWrite);
    FakeReaderEngine engine(Entries{{"a", "some text"}, {"b", IncompressibleText(100000)}});
    EXPECT_EQ(engine.Import("/dev/full", "Full", nullptr), kImportErrWrite);
    EXPECT_TRUE(engine.WriterMemoryReleased());
}

TEST(Import, ReadOnlyFolderIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("ro").c_str(), 0555), 0);
    FakeReaderEngine engine(Entries{{"a", "b"}});
    EXPECT_EQ(engine.Import(dir.File("ro/x.pdb").c_str(), "RO", nullptr), kImportErrOpenFile);
}

// Every allocation of the writer can fail: each is reported by name, ends the
// conversion with kImportErrNoMemory, releases everything, and the same engine
// converts normally afterwards.
TEST(Import, EachFailedAllocationIsReportedAndReleased) {
    const std::vector<FakeEntry> entries = {{"one", "first text"}, {"two", IncompressibleText(5000)}};
    struct Case {
        std::uint32_t k;
        const char* variable;
    };
    // Order: the three tables, the subject buffer, one copy per subject, the
    // block table, text, unpackeddata, data, then per block its slot and bytes.
    const Case cases[] = {
        {1, "WriteLVDTextV2: Cannot Allocate memory - 'iLVDDataHeaderArray'"},
        {2, "WriteLVDTextV2: Cannot Allocate memory - 'iLVDSubjectArray'"},
        {3, "WriteLVDTextV2: Cannot Allocate memory - 'iSortedSubjectIndex'"},
        {4, "WriteLVDTextV2: Cannot Allocate memory - 'subject'"},
        {6, "WriteLVDTextV2: Cannot Allocate memory - 'iLVDSubjectArray[index].Subject'"},
        {7, "WriteLVDTextV2: Cannot Allocate memory - 'iLVDDataBlockArray'"},
        {8, "WriteLVDTextV2: Cannot Allocate memory - 'text'"},
        {9, "WriteLVDTextV2: Cannot Allocate memory - 'unpackeddata'"},
        {10, "WriteLVDTextV2: Cannot Allocate memory - 'data'"},
    };
    TempDir dir;
    const std::string path = dir.File("m.pdb");
    for (const Case& c : cases) {
        FakeReaderEngine engine(entries);
        RecordingMessages messages;
        RecordingWaitCursor cursor;
        engine.SetServices(&cursor, &messages);
        engine.FailAllocationForTesting(c.k);
        EXPECT_EQ(engine.Import(path.c_str(), "M", nullptr), kImportErrNoMemory) << c.k;
        EXPECT_EQ(messages.shown, std::vector<std::string>{c.variable}) << c.k;
        EXPECT_TRUE(engine.WriterMemoryReleased()) << c.k;
        EXPECT_EQ(cursor.ended, 1);
        engine.FailAllocationForTesting(0);
        ASSERT_EQ(engine.Import(path.c_str(), "M", nullptr), kImportOk) << c.k;
        EXPECT_EQ(Decode(ReadFile(path)).entries.size(), entries.size());
    }
}

// Allocations after the fixed ones (the tag conversion's working output, each
// block's slot and bytes, the first-character table) fail cleanly too, with
// at most the one message that names them.
TEST(Import, LaterFailedAllocationsEndCleanly) {
    const std::vector<FakeEntry> entries = {{"one", "first text"}, {"two", IncompressibleText(9000)}};
    TempDir dir;
    const std::string path = dir.File("m.pdb");
    int failures = 0;
    for (std::uint32_t k = 11; k < 40; ++k) {
        FakeReaderEngine engine(entries);
        RecordingMessages messages;
        engine.SetServices(nullptr, &messages);
        engine.FailAllocationForTesting(k);
        const ImportResult result = engine.Import(path.c_str(), "M", nullptr);
        EXPECT_TRUE(engine.WriterMemoryReleased()) << k;
        if (result == kImportOk) {
            // Past the last allocation: the database is whole.
            EXPECT_TRUE(messages.shown.empty()) << k;
            EXPECT_EQ(Decode(ReadFile(path)).entries.size(), entries.size()) << k;
            break;
        }
        ++failures;
        EXPECT_EQ(result, kImportErrNoMemory) << k;
        ASSERT_EQ(messages.shown.size(), 1u) << k;
        EXPECT_NE(messages.shown[0].find(": Cannot Allocate memory - '"), std::string::npos) << k;
    }
    // The tag conversion's output, 3 blocks with their bytes, and the table.
    EXPECT_GE(failures, 7);
}

}  // namespace
