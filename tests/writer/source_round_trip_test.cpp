// Source document to handheld database and back: documents built by the
// mklv library, read by CSourceDocument, converted by Import and read again
// by the decoder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader/source_document.h"
#include "tools/lv_builder.h"
#include "tools/wordnet_corpus.h"
#include "writer/pdb_decoder.h"

namespace {

// Gives each test a fresh directory made by mkdtemp and deletes it with everything in it when the
// object goes out of scope. If mkdtemp fails, path_ stays empty, deletion is skipped, and File
// then yields paths that start at "/".
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/lvd_roundtrip_XXXXXX";
        const char* made = mkdtemp(pattern);
        // mkdtemp replaces the XXXXXX in the local pattern array, so the name is copied into path_
        // before the array goes out of scope.
        path_ = made != nullptr ? made : "";
    }
    ~TempDir() {
        // Deletion runs rm -rf through the shell, with the path in single quotes. It is skipped
        // when creation failed, so no command runs on an empty path.
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, because
// the stream iterator equals the end iterator at once.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds, opens, converts and decodes; fails the test on any step.
DecodedDatabase Convert(const std::vector<lvtools::LvEntry>& entries, const lvtools::LvBuildOptions& options,
                        const TempDir& dir) {
    // Each step uses EXPECT rather than ASSERT, so every failing step is reported and a database,
    // possibly empty, is still returned. The callers' size ASSERT then stops the test.
    DecodedDatabase database;
    const std::string source = dir.File("book.lv");
    const std::string destination = dir.File("book.pdb");
    std::string error;
    EXPECT_TRUE(lvtools::WriteLvFile(entries, options, source, error)) << error;
    CSourceDocument document;
    EXPECT_EQ(document.Open(source.c_str()), kImportOk);
    EXPECT_EQ(document.Import(destination.c_str(), "Book", nullptr), kImportOk);
    EXPECT_TRUE(DecodeLVDDatabase(ReadFile(destination), database, error)) << error;
    // The decoded database's sorted flag must equal what the opened document reports through
    // IsSorted.
    EXPECT_EQ(database.sorted, static_cast<std::uint16_t>(document.IsSorted()));
    document.Close();
    return database;
}

// Entries 0, 1 and 2 are zebra, apple and Mango, so a link to "Mango" must become 2 and one to
// "APPLE" must become 1, whatever the case. "cherry" names no subject, so that link must turn into
// plain text.
const std::vector<lvtools::LvEntry> kEntries = {
    {"zebra",
     "see \t\x11"
     "Mango>the fruit\t\x12 end"},
    {"apple",
     "\t\x11"
     "APPLE\t\x12 twice"},
    {"Mango",
     "a\t\x08 b\t\x09  c, unknown \t\x11"
     "cherry>red\t\x12."},
    {"", "an entry without a subject"},
    {"long", std::string(30000, 'x') + " and the end"},
    {"bytes", "\x80\x81\xFE\xFF and \x01\x02"},
};
// Expected texts after conversion, index by index with kEntries. The break codes each drop one
// following space: "a\t\x08 b" gives "a\nb".
const std::vector<std::string> kConverted = {
    "see \t\x11"
    "2>the fruit\t\x12 end",
    "\t\x11"
    "1>APPLE\t\x12 twice",
    "a\nb\n\n c, unknown cherry>red.",
    "an entry without a subject",
    std::string(30000, 'x') + " and the end",
    "\x80\x81\xFE\xFF and \x01\x02",
};

TEST(SourceRoundTrip, BothLayoutsGiveTheConvertedEntries) {
    struct Case {
        const char* what;
        lvtools::LvBuildOptions options;
    };
    lvtools::LvBuildOptions current;
    // The current layout is built with the sorted word set to 1, and Convert checks that value
    // against IsSorted.
    current.sorted = 1;
    lvtools::LvBuildOptions legacy;
    legacy.layout = lvtools::LvLayout::kLegacy;
    // 1001 is below 2000, as the legacy layout requires. 1001 % 10 is 1, which is neither 2 nor 3,
    // so BuildLegacy stores the texts without nibble coding.
    legacy.version = 1001;  // plain text code
    for (const Case& c : {Case{"current", current}, Case{"legacy", legacy}}) {
        // Each layout gets its own directory, so the two builds never share book.lv or book.pdb.
        TempDir dir;
        const DecodedDatabase database = Convert(kEntries, c.options, dir);
        ASSERT_EQ(database.entries.size(), kEntries.size()) << c.what;
        for (std::size_t i = 0; i < kEntries.size(); ++i) {
            EXPECT_EQ(database.entries[i].subject, kEntries[i].subject) << c.what << " " << i;
            EXPECT_EQ(database.entries[i].text, kConverted[i]) << c.what << " " << i;
        }
    }
}

// A corpus of the shape of a real dictionary: every subject comes back, and
// every link in every text has become the number of an entry whose subject
// matches the link's target without regard to case.
TEST(SourceRoundTrip, CorpusLinksBecomeEntryNumbers) {
    TempDir dir;
    const std::vector<lvtools::LvEntry> entries = lvtools::MakeSyntheticCorpus(3000, 1500000);
    const DecodedDatabase database = Convert(entries, lvtools::LvBuildOptions{}, dir);
    ASSERT_EQ(database.entries.size(), entries.size());
    // Lowers only ASCII A–Z; bytes 128 and up and all other characters are left as they are.
    auto folded = [](std::string s) {
        for (char& ch : s) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        }
        return s;
    };
    std::size_t links = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        ASSERT_EQ(database.entries[i].subject, entries[i].subject) << i;
        // Targets in source order, as the source text names them.
        std::vector<std::string> targets;
        const std::string& source = entries[i].text;
        // Collects each link target in the source text: the bytes after the TAB 0x11 marker up to
        // the first '>' or TAB.
        for (std::size_t at = source.find("\t\x11"); at != std::string::npos;
             at = source.find("\t\x11", at + 2)) {
            // When neither byte follows, end is npos, and substr takes the rest of the text.
            const std::size_t end = source.find_first_of(">\t", at + 2);
            targets.push_back(source.substr(at + 2, end - (at + 2)));
        }
        const std::string& text = database.entries[i].text;
        std::size_t k = 0;
        // Walks the converted links in the same order. k pairs the n-th converted link with the
        // n-th source target.
        for (std::size_t at = text.find("\t\x11"); at != std::string::npos;
             at = text.find("\t\x11", at + 2), ++k) {
            ASSERT_LT(k, targets.size()) << "entry " << i;
            // strtoul reads the decimal digits after the marker and stops at '>' or at the closing
            // TAB.
            const std::size_t number = std::strtoul(text.c_str() + at + 2, nullptr, 10);
            ASSERT_LT(number, entries.size()) << "entry " << i;
            EXPECT_EQ(folded(entries[number].subject), folded(targets[k])) << "entry " << i << " link " << k;
            ++links;
        }
        // Equal counts show that no link was dropped or turned into plain text during conversion.
        EXPECT_EQ(k, targets.size()) << "entry " << i;
    }
    // More links than entries means the corpus averages over one link per entry, so the check was
    // not passed trivially.
    EXPECT_GT(links, entries.size());
}

TEST(SourceRoundTrip, ConvertingOntoTheSourceLeavesItIntact) {
    TempDir dir;
    const std::string source = dir.File("book.lv");
    std::string error;
    ASSERT_TRUE(lvtools::WriteLvFile(kEntries, lvtools::LvBuildOptions{}, source, error)) << error;
    const std::vector<std::uint8_t> before = ReadFile(source);
    CSourceDocument document;
    ASSERT_EQ(document.Open(source.c_str()), kImportOk);
    // Importing onto the open source file must be refused, whichever spelling of the path is used.
    EXPECT_EQ(document.Import(source.c_str(), "Book", nullptr), kImportErrOpenFile);
    // "dir/./book.lv" names the same file by a different string, so a check that compares the text
    // of the paths would not catch it.
    EXPECT_EQ(document.Import((dir.File(".") + "/book.lv").c_str(), "Book", nullptr), kImportErrOpenFile);
    // Byte-for-byte comparison with the copy read before both refused imports.
    EXPECT_EQ(ReadFile(source), before);
    // The document is still readable and converts elsewhere.
    EXPECT_EQ(document.Import(dir.File("book.pdb").c_str(), "Book", nullptr), kImportOk);
}

}  // namespace
