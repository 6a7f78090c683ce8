// Blocks from CompressBlock, expanded by an independent PalmDoc decoder:
// Debian's txt2pdbdoc reads a plain Palm DOC database ("TEXt"/"REAd") whose
// text records are our blocks, and must give back exactly the slices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/writer/palmdoc_reference.h"
#include "writer/palmdoc_compressor.h"

namespace {

using palmdoc_reference::Bytes;

constexpr const char* kDecoder = "/usr/bin/txt2pdbdoc";
constexpr std::size_t kSlice = 4095;

void Put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void Put32(Bytes& out, std::uint32_t v) {
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// A Palm DOC database: the 78-byte header, one 8-byte entry per record, two
// gap bytes, then record 0 (the 16-byte DOC header: compression 2, text
// length, record count, record size 4,096) and one record per block.
Bytes PalmDocDatabase(const Bytes& text) {
    std::vector<Bytes> records;
    Bytes block(PalmDocOutputBound(kSlice));
    for (std::size_t pos = 0; pos < text.size(); pos += kSlice) {
        const auto n = static_cast<std::uint32_t>(std::min(kSlice, text.size() - pos));
        const std::uint32_t length = CompressBlock(text.data() + pos, block.data(), n);
        records.emplace_back(block.begin(), block.begin() + length);
    }
    Bytes docHeader;
    Put16(docHeader, 2);
    Put16(docHeader, 0);
    Put32(docHeader, static_cast<std::uint32_t>(text.size()));
    Put16(docHeader, static_cast<std::uint32_t>(records.size()));
    Put16(docHeader, 4096);
    Put32(docHeader, 0);
    records.insert(records.begin(), docHeader);

    Bytes db;
    std::string name = "peer check";
    name.resize(32, '\0');
    db.insert(db.end(), name.begin(), name.end());
    Put16(db, 0);           // attributes
    Put16(db, 0);           // version
    Put32(db, 0xC0000000);  // creation, modification, backup dates
    Put32(db, 0xC0000000);
    Put32(db, 0);
    Put32(db, 0);  // modification number
    Put32(db, 0);  // app info
    Put32(db, 0);  // sort info
    db.insert(db.end(), {'T', 'E', 'X', 't', 'R', 'E', 'A', 'd'});
    Put32(db, 0);  // unique id seed
    Put32(db, 0);  // next record list
    Put16(db, static_cast<std::uint32_t>(records.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(78 + 8 * records.size() + 2);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Put32(db, offset);
        Put32(db, static_cast<std::uint32_t>(i));  // attributes 0, unique id i
        offset += static_cast<std::uint32_t>(records[i].size());
    }
    Put16(db, 0);
    for (const Bytes& r : records) db.insert(db.end(), r.begin(), r.end());
    return db;
}

// Equal, or where the two first part.
::testing::AssertionResult SameBytes(const Bytes& got, const Bytes& want) {
    if (got == want) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure() << "decoded " << got.size() << " bytes, want " << want.size()
                                         << "; first difference at byte " << at;
}

class CompressorPeer : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kDecoder, X_OK) != 0)
            GTEST_SKIP() << kDecoder << " is not installed (Debian package txt2pdbdoc)";
        dir_ = std::filesystem::temp_directory_path() /
               ("lvd_peer_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

    // Decodes `text` compressed by us with the peer; the peer's output.
    Bytes RoundTrip(const Bytes& text) {
        const auto pdb = dir_ / "in.pdb";
        const auto txt = dir_ / "out.txt";
        const Bytes db = PalmDocDatabase(text);
        std::ofstream(pdb, std::ios::binary)
            .write(reinterpret_cast<const char*>(db.data()), static_cast<std::streamsize>(db.size()));
        const std::string command =
            std::string(kDecoder) + " -d -D '" + pdb.string() + "' '" + txt.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(status, 0) << command;
        std::ifstream in(txt, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::filesystem::path dir_;
};

TEST_F(CompressorPeer, DictionaryTextComesBackWhole) {
    const Bytes text = palmdoc_reference::DictionaryText(300000);
    EXPECT_TRUE(SameBytes(RoundTrip(text), text));
}

TEST_F(CompressorPeer, RandomBytesComeBackWhole) {
    std::mt19937 rng(17);
    Bytes text(60000);
    for (auto& b : text) b = static_cast<std::uint8_t>(rng());
    EXPECT_TRUE(SameBytes(RoundTrip(text), text));
}

TEST_F(CompressorPeer, EveryByteValueAndLongRepeatsComeBackWhole) {
    Bytes text;
    for (int round = 0; round < 20; ++round) {
        for (int v = 0; v < 256; ++v) text.push_back(static_cast<std::uint8_t>(round % 2 ? 255 - v : v));
        text.insert(text.end(), 300 + static_cast<std::size_t>(round), static_cast<std::uint8_t>(round * 13));
        const Bytes words = palmdoc_reference::SyntheticText(500, static_cast<std::uint32_t>(round));
        for (int k = 0; k < 4; ++k) text.insert(text.end(), words.begin(), words.end());
    }
    EXPECT_TRUE(SameBytes(RoundTrip(text), text));
}

}  // namespace
