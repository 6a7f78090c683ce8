// An independent PDB parser (Debian's Palm::PDB, through palm_pdb_peer.pl)
// reads what Import writes: it must find the name, type, creator, and every
// record where the layout puts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fake_reader_engine.h"
#include "layout_test_engine.h"
#include "writer/pdb_layout.h"

namespace {

// What the peer script reported. Status stays -1 when the script could not be started or did not
// exit normally.
struct PeerView {
    int status = -1;
    std::string name, type, creator;
    std::size_t records = 0;
    std::vector<std::uint32_t> offsets, sizes;
};

// Runs the Perl peer on the database with stderr merged into stdout. It then parses tab-separated
// lines keyed by their first field and ignores unknown keys. A nonzero exit adds a failure showing
// the whole output.
PeerView RunPeer(const std::string& database) {
    PeerView view;
    const std::string command =
        std::string("perl '") + LVD_PALM_PDB_PEER_SCRIPT + "' '" + database + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return view;
    std::string output;
    char buffer[4096];
    // Reads until fread returns 0, so output holds everything the script printed before pclose
    // waits for it.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    const int status = ::pclose(pipe);
    // pclose returns a wait status; only a normal exit yields the script's exit code.
    view.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string key;
        std::getline(fields, key, '\t');
        std::string rest;
        std::getline(fields, rest);
        if (key == "name") view.name = rest;
        if (key == "type") view.type = rest;
        if (key == "creator") view.creator = rest;
        if (key == "records") view.records = std::stoul(rest);
        if (key == "record") {
            std::istringstream numbers(rest);
            std::uint32_t index = 0, offset = 0, size = 0;
            // A record line carries index, offset and size. The index is read but dropped, so
            // offsets and sizes are kept in the order the script prints them.
            numbers >> index >> offset >> size;
            view.offsets.push_back(offset);
            view.sizes.push_back(size);
        }
    }
    if (view.status != 0) ADD_FAILURE() << output;
    return view;
}

// True only when perl can load both Palm::PDB and Palm::Raw; all output is discarded.
bool PeerAvailable() {
    const std::string command = "perl -MPalm::PDB -MPalm::Raw -e 1 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Where the layout puts each record: header record, first-character and
// locator records from the entry count alone, data records from the blocks'
// length words grouped by the fill rule.
std::vector<std::uint32_t> LayoutOffsets(const std::vector<std::uint8_t>& image, std::uint32_t n) {
    const std::uint32_t f = LVDFirstCharRecordCount(n), l = LVDLocatorRecordCount(n);
    std::vector<std::uint32_t> offsets;
    // The record list starts at byte 80 with 8 bytes per record, and the header record follows it.
    // For one entry there are 4 records, so the header is at 112, the first-character record at
    // 514, and the locators at 515.
    const std::uint32_t recordCount = BigEndian16(image, 76);
    std::uint32_t at = 80 + 8 * recordCount;
    offsets.push_back(at);
    at += 402;
    // Each first-character record takes up to 61,439 entries, one byte each, and left counts
    // entries not yet placed. For 61,440 entries that gives records of 61,439 and 1 bytes.
    for (std::uint32_t r = 0, left = n; r < f; ++r, left -= std::min(left, 61439u)) {
        offsets.push_back(at);
        at += std::min(left, 61439u);
    }
    // Locator records take up to 15,359 entries at 4 bytes each.
    for (std::uint32_t r = 0, left = n; r < l; ++r, left -= std::min(left, 15359u)) {
        offsets.push_back(at);
        at += 4 * std::min(left, 15359u);
    }
    std::uint32_t fill = 0;
    // Each data block starts with a 16-bit length word whose top bit is masked off, followed by
    // that many bytes.
    for (std::uint32_t block = at; block < image.size();) {
        const std::uint32_t length = BigEndian16(image, block) & 0x7FFF;
        // The first block always opens a data record. A later block opens one when
        // LVDBlockOpensDataRecord says so for the bytes already in the current record.
        if (block == at || LVDBlockOpensDataRecord(fill, length)) {
            offsets.push_back(block);
            fill = 0;
        }
        // Fill counts each block together with its 2-byte length word.
        fill += length + 2;
        block += length + 2;
    }
    return offsets;
}

TEST(PalmPdbPeer, ReadsEveryRecordWhereTheLayoutPutsIt) {
    if (!PeerAvailable()) GTEST_SKIP() << "perl or Palm::PDB is not installed";
    struct Case {
        const char* name;
        std::uint32_t entries;
        std::size_t textLength;
    };
    // Empty; a few entries over several data records; enough entries for two
    // locator records; enough for two first-character records.
    const Case cases[] = {
        {"Empty", 0, 0}, {"Few", 3, 70000}, {"Locators", 15360, 20}, {"First characters", 61440, 0}};
    for (const Case& c : cases) {
        std::vector<FakeEntry> entries;
        for (std::uint32_t i = 0; i < c.entries; ++i) {
            entries.push_back({"s" + std::to_string(i), IncompressibleText(c.textLength, i * 97)});
        }
        FakeReaderEngine engine(entries);
        engine.maxText = 100000;
        // mkstemp creates the file; the descriptor is closed at once because Import opens the path
        // itself.
        char path[] = "/tmp/lvd_peer_XXXXXX";
        const int fd = ::mkstemp(path);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(engine.Import(path, c.name, nullptr), kImportOk) << c.name;
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());

        const PeerView peer = RunPeer(path);
        std::remove(path);
        EXPECT_EQ(peer.status, 0) << c.name;
        EXPECT_EQ(peer.name, c.name);
        EXPECT_EQ(peer.type, "LeVu");
        EXPECT_EQ(peer.creator, "LVDB");
        // Expected offsets are derived from the written image, so they are checked against the
        // peer's independent reading of the same bytes.
        const std::vector<std::uint32_t> expected = LayoutOffsets(image, c.entries);
        EXPECT_EQ(peer.records, expected.size()) << c.name;
        EXPECT_EQ(peer.offsets, expected) << c.name;
        if (c.entries > 0) {
            // Record 1 is the first first-character record, so its size is the entry count up to
            // 61,439.
            EXPECT_EQ(peer.sizes.at(1), std::min(c.entries, 61439u)) << c.name;
        }
    }
}

}  // namespace
