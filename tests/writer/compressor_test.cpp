/*
 * Tests the PalmDoc block compressor byte for byte: CompressBlock's output for a slice must equal
 * palmdoc_reference::ReferenceCompress and must decode back to the slice through DecodePalmDoc.
 * Hand-worked slices fix the token rules, and generated inputs stress the match search and the
 * 2047-byte window. FindFirstMatch and MergeLiteralRuns are checked on their own. The last test
 * reaches the compressor through CImportEngine's protected WriteLVDTextV2CompressBlock, by way of
 * a stub subclass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/import_engine.h"
#include "tests/writer/palmdoc_reference.h"
#include "writer/palmdoc_compressor.h"

namespace {

using palmdoc_reference::Bytes;
using palmdoc_reference::DecodePalmDoc;
using palmdoc_reference::ReferenceCompress;

Bytes Compress(const std::uint8_t* data, std::size_t n) {
    // One byte more than PalmDocOutputBound, filled with the marker 0xEE, so a write past the
    // bound shows up as a changed last byte.
    Bytes out(PalmDocOutputBound(static_cast<std::uint32_t>(n)) + 1, 0xEE);
    const std::uint32_t length = CompressBlock(data, out.data(), static_cast<std::uint32_t>(n));
    // Nothing may be written beyond twice the slice length.
    EXPECT_EQ(out.back(), 0xEE);
    out.resize(length);
    return out;
}

Bytes Compress(const Bytes& slice) {
    return Compress(slice.data(), slice.size());
}

Bytes FromString(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Blocks are compared as hex strings so that a failure prints both blocks readably.
std::string Hex(const Bytes& bytes) {
    std::string s;
    char part[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(part, sizeof part, "%02X ", b);
        s += part;
    }
    return s;
}

// Each row is a slice and the one block it must become; the blocks are worked
// out by hand from the token rules (longest match, earliest occurrence,
// space folding, runs of at most eight escaped bytes).
struct SliceCase {
    const char* what;
    Bytes slice;
    Bytes block;
};

TEST(CompressBlock, FixedSlicesCompressToFixedBlocks) {
    const std::vector<SliceCase> cases = {
        {"back-reference distance 3 length 3", FromString("abcabcd"), {0x61, 0x62, 0x63, 0x80, 0x18, 0x64}},
        {"repeat reaching the last byte is too short", FromString("abcabc"), FromString("abcabc")},
        {"match stops before the last byte",
         FromString("abcdabcd"),
         {0x61, 0x62, 0x63, 0x64, 0x80, 0x20, 0x64}},
        {"earliest occurrence wins", Bytes(25, 0x61), {0x61, 0x80, 0x0F, 0x80, 0x5F, 0x80, 0xA8, 0x61}},
        {"held space written before a back-reference",
         FromString("ab ab ab"),
         {0x61, 0x62, 0x20, 0x80, 0x19, 0x62}},
        {"length 10 and a folded space",
         FromString("hello hello hello world"),
         {0x68, 0x65, 0x6C, 0x6C, 0x6F, 0x20, 0x80, 0x37, 0x6F, 0xF7, 0x6F, 0x72, 0x6C, 0x64}},
        {"folded space and a space held at the end", {0x20, 0x61, 0x20}, {0xE1, 0x20}},
        {"a space after a held space is not held", {0x20, 0x20, 0x41}, {0x20, 0x20, 0x41}},
        {"0x7F folds", {0x61, 0x20, 0x7F}, {0x61, 0xFF}},
        {"held space before an escaped byte", {0x20, 0x81}, {0x20, 0x01, 0x81}},
        {"only adjacent escaped bytes share a run",
         {0x61, 0x01, 0x02, 0x62, 0x03},
         {0x61, 0x02, 0x01, 0x02, 0x62, 0x01, 0x03}},
        {"a run holds at most eight bytes",
         {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89},
         {0x08, 0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x02, 0x88, 0x89}},
        {"0x00 is plain", {0x00}, {0x00}},
        {"single escaped byte", {0x85}, {0x01, 0x85}},
        {"lone space", {0x20}, {0x20}},
        {"0x3F after a space does not fold", {0x20, 0x3F}, {0x20, 0x3F}},
        {"0x40 after a space folds", {0x20, 0x40}, {0xC0}},
        {"space, escaped, space, escaped: runs split by spaces",
         {0x81, 0x20, 0x82},
         {0x01, 0x81, 0x20, 0x01, 0x82}},
    };
    // Each row is checked three ways: our block against the hand-worked one, the reference's block
    // against the same, and our block's decoding against the slice. In the first row, distance 3
    // and length 3 give the back-reference word 0x8000 | (3 << 3) | (3 - 3) = 0x8018.
    for (const SliceCase& c : cases) {
        const Bytes block = Compress(c.slice);
        EXPECT_EQ(Hex(block), Hex(c.block)) << c.what;
        EXPECT_EQ(Hex(ReferenceCompress(c.slice)), Hex(c.block)) << "reference: " << c.what;
        EXPECT_EQ(DecodePalmDoc(block), std::optional<Bytes>(c.slice)) << c.what;
    }
}

TEST(CompressBlock, EmptySliceGivesNothing) {
    std::uint8_t out[2] = {0xEE, 0xEE};
    // Input and output point at the same two bytes. With length 0 the result must be 0 and out[0]
    // must keep its marker, proving no byte was written.
    EXPECT_EQ(CompressBlock(out, out, 0), 0u);
    EXPECT_EQ(out[0], 0xEE);
}

// Bytes whose every 3-byte group is unique (so nothing in them can be
// referenced) and which contain no space and none of "WXYZ": pairs of a byte
// from one set and a byte from another, in an order that never repeats a pair.
Bytes FillerWithoutRepeats(std::size_t size) {
    // The first set holds the 31 bytes 0x61 to 0x7F and the 23 bytes 0x09 to 0x1F, 54 in all. The
    // second holds the 64 bytes 0x21 to 0x60 less the four of WXYZ, 60 in all.
    std::string first;
    for (int c = 0x61; c <= 0x7F; ++c) first.push_back(static_cast<char>(c));
    for (int c = 0x09; c <= 0x1F; ++c) first.push_back(static_cast<char>(c));
    std::string second;
    for (int c = 0x21; c <= 0x60; ++c) {
        if (c < 'W' || c > 'Z') second.push_back(static_cast<char>(c));
    }
    Bytes out;
    // Pair k takes second[k % 60] and first[(k / 60) % 54], so the second byte cycles fastest. The
    // 3,240 distinct pairs give 6,480 bytes before any pair repeats, more than the 4,100 the
    // longest caller asks for.
    for (std::size_t k = 0; out.size() < size; ++k) {
        out.push_back(static_cast<std::uint8_t>(first[(k / second.size()) % first.size()]));
        out.push_back(static_cast<std::uint8_t>(second[k % second.size()]));
    }
    out.resize(size);
    return out;
}

TEST(CompressBlock, WindowReachesBackExactly2047Bytes) {
    // WXYZ sits at the slice start and again exactly distance bytes later. At 2047 it is still
    // inside the window and becomes one back-reference, 0x8000 | (2047 << 3) | (4 - 3) = 0xBFF9.
    // At 2048 it is out of reach and stays as four plain bytes.
    for (std::size_t distance : {2047u, 2048u}) {
        Bytes slice = FromString("WXYZ");
        const Bytes filler = FillerWithoutRepeats(distance - 4);
        slice.insert(slice.end(), filler.begin(), filler.end());
        slice.insert(slice.end(), {'W', 'X', 'Y', 'Z', 'Q'});

        Bytes expected(slice.begin(), slice.begin() + static_cast<std::ptrdiff_t>(distance));
        if (distance == 2047) {
            expected.insert(expected.end(), {0xBF, 0xF9});
        } else {
            expected.insert(expected.end(), {'W', 'X', 'Y', 'Z'});
        }
        // The trailing Q stays a plain byte so that all four of WXYZ can be matched, because a
        // match does not take in the slice's last byte.
        expected.push_back('Q');
        EXPECT_EQ(Hex(Compress(slice)), Hex(expected)) << "distance " << distance;
    }
}

// Inputs that stress the matcher: long chains, ties between candidates,
// candidates at the window's edge, and every byte class.
std::vector<Bytes> AdversarialInputs() {
    std::mt19937 rng(20261215);
    auto random = [&](std::size_t size, int lo, int hi) {
        std::uniform_int_distribution<int> byte(lo, hi);
        Bytes b(size);
        for (auto& x : b) x = static_cast<std::uint8_t>(byte(rng));
        return b;
    };
    auto periodic = [&](std::size_t period, std::size_t size) {
        const Bytes unit = random(period, 0, 255);
        Bytes b;
        while (b.size() < size) b.insert(b.end(), unit.begin(), unit.end());
        b.resize(size);
        return b;
    };
    std::vector<Bytes> inputs;
    inputs.push_back(random(40000, 0, 255));
    inputs.push_back(Bytes(20000, 'a'));
    inputs.push_back(Bytes(9000, ' '));
    inputs.push_back(Bytes(9000, 0x81));
    // Periods of 2046, 2047 and 2048 put the newest repeat just inside, exactly at and just beyond
    // the window's 2047-byte reach.
    inputs.push_back(periodic(2047, 12000));
    inputs.push_back(periodic(2048, 12000));
    inputs.push_back(periodic(2046, 12000));
    inputs.push_back(periodic(7, 9000));
    inputs.push_back(random(30000, 'a', 'b'));  // many ties of every length
    inputs.push_back(random(30000, 'a', 'd'));
    {
        // Spaces, folding letters, escaped and low bytes, in few values.
        const std::uint8_t alphabet[] = {0x20, 0x20, 0x41, 0x61, 0x81, 0x01, 0x3F, 0x7F, 0x00};
        std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
        Bytes b(30000);
        for (auto& x : b) x = alphabet[pick(rng)];
        inputs.push_back(b);
    }
    {
        Bytes all;
        for (int round = 0; round < 40; ++round) {
            for (int v = 0; v < 256; ++v) all.push_back(static_cast<std::uint8_t>(round % 2 ? 255 - v : v));
        }
        inputs.push_back(all);
    }
    {
        // Long repeats with mutations: matches of every length up to the cap.
        Bytes b = palmdoc_reference::DictionaryText(3000);
        Bytes out;
        std::uniform_int_distribution<std::size_t> at(0, b.size() - 1);
        // Each of the 12 copies carries 30 more random byte changes than the one before, so
        // repeats of earlier text break off at varying lengths.
        for (int k = 0; k < 12; ++k) {
            for (int m = 0; m < 30; ++m) b[at(rng)] = static_cast<std::uint8_t>(rng());
            out.insert(out.end(), b.begin(), b.end());
        }
        inputs.push_back(out);
    }
    inputs.push_back(palmdoc_reference::DictionaryText(60000));
    return inputs;
}

TEST(CompressBlock, MatchesReferenceAndRoundTripsOnManySlices) {
    std::mt19937 rng(4095);
    std::size_t slices = 0;
    for (const Bytes& input : AdversarialInputs()) {
        std::size_t pos = 0;
        while (pos < input.size()) {
            // Mostly full slices, some short ones, now and then a tiny one.
            std::size_t n = 4095;
            // With pick 0 (one time in eight) the slice is 1 to 16 bytes, with pick 1 any length
            // from 1 to 4095, and otherwise a full 4095. The last slice of an input is cut to what
            // remains.
            const auto pick = rng() % 8;
            if (pick == 0) n = 1 + rng() % 16;
            if (pick == 1) n = 1 + rng() % 4095;
            n = std::min(n, input.size() - pos);
            const Bytes block = Compress(input.data() + pos, n);
            const Bytes expected = ReferenceCompress(input.data() + pos, n);
            // ASSERT stops at the first differing slice, so one fault does not flood the log with
            // every slice after it.
            ASSERT_EQ(block, expected) << "slice at " << pos << " of " << n << " bytes";
            std::string why;
            const auto decoded = DecodePalmDoc(block, &why);
            ASSERT_TRUE(decoded.has_value()) << why;
            ASSERT_TRUE(std::equal(decoded->begin(), decoded->end(),
                                   input.begin() + static_cast<std::ptrdiff_t>(pos),
                                   input.begin() + static_cast<std::ptrdiff_t>(pos + n)) &&
                        decoded->size() == n);
            pos += n;
            ++slices;
        }
    }
    EXPECT_GT(slices, 100u);
}

// Slices longer than the matcher indexes at once must still agree.
TEST(CompressBlock, SlicesLongerThanFourKilobytesMatchReference) {
    std::mt19937 rng(9);
    Bytes text = palmdoc_reference::DictionaryText(20000);
    Bytes ab(10000);
    // Only three letters, so nearly every position has many earlier candidates of equal length.
    for (auto& x : ab) x = static_cast<std::uint8_t>('a' + rng() % 3);
    // Runs of random bytes: the newest position is often the only match.
    Bytes runs;
    while (runs.size() < 30000) runs.insert(runs.end(), 1 + rng() % 40, static_cast<std::uint8_t>(rng()));
    std::vector<Bytes> slices = {text, ab, runs};
    // A repeat that starts right after a long stretch of literals, around the
    // 4,096th byte: the newest position must still be a candidate.
    for (std::size_t lead = 4090; lead <= 4100; ++lead) {
        // The filler contains no W, so the first W of the run has no earlier match, and the rest
        // of the run can only reach back into the run itself.
        Bytes slice = FillerWithoutRepeats(lead);
        slice.insert(slice.end(), 12, 'W');
        slice.insert(slice.end(), {'e', 'n', 'd'});
        slices.push_back(slice);
    }
    for (const Bytes& slice : slices) {
        const Bytes block = Compress(slice);
        EXPECT_EQ(block, ReferenceCompress(slice));
        EXPECT_EQ(DecodePalmDoc(block), std::optional<Bytes>(slice));
    }
}

TEST(FindFirstMatch, LowestPositionOrNone) {
    const Bytes window = FromString("xabcabcab");
    const Bytes abc = FromString("abc");
    // Positions count from the window start passed in. From window + 2 the first abc is at offset
    // 2, which is byte 4 of the whole string.
    EXPECT_EQ(FindFirstMatch(window.data(), 9, abc.data(), 3), 1);
    EXPECT_EQ(FindFirstMatch(window.data() + 2, 7, abc.data(), 3), 2);
    EXPECT_EQ(FindFirstMatch(window.data(), 9, FromString("cab").data(), 3), 3);
    EXPECT_EQ(FindFirstMatch(window.data(), 9, FromString("bx").data(), 2), -1);
    // The pattern must lie wholly inside the window.
    EXPECT_EQ(FindFirstMatch(window.data(), 8, FromString("ab").data(), 2), 1);
    // From window + 7 the two bytes "ab" fit in a window of length 2 at offset 0, but a window of
    // length 1 cannot hold them.
    EXPECT_EQ(FindFirstMatch(window.data() + 7, 2, FromString("ab").data(), 2), 0);
    EXPECT_EQ(FindFirstMatch(window.data() + 7, 1, FromString("ab").data(), 2), -1);
    EXPECT_EQ(FindFirstMatch(window.data(), 0, abc.data(), 3), -1);
}

TEST(MergeLiteralRuns, JoinsOnlyAdjacentRunsOfOne) {
    // A back-reference whose second byte is 0x01 is not a run.
    Bytes tokens = {0x01, 0x81, 0x01, 0x82, 0x80, 0x01, 0x01, 0x83, 0x61, 0x01, 0x84};
    // The two adjacent one-byte runs 0x01 0x81 and 0x01 0x82 merge into 0x02 0x81 0x82, shrinking
    // 11 bytes to 10. The 0x01 after 0x80 belongs to the back-reference, and the 0x61 keeps the
    // last run apart.
    const std::uint32_t length = MergeLiteralRuns(tokens.data(), static_cast<std::uint32_t>(tokens.size()));
    tokens.resize(length);
    EXPECT_EQ(Hex(tokens), Hex({0x02, 0x81, 0x82, 0x80, 0x01, 0x01, 0x83, 0x61, 0x01, 0x84}));
}

// Stub engine whose import methods do nothing; it serves only to make the protected
// WriteLVDTextV2CompressBlock callable from the test.
class CompressingEngine : public CImportEngine {
public:
    ImportResult Open(const char*) override { return kImportOk; }
    void Close() override {}
    std::int32_t GetEntryCount() override { return 0; }
    std::int32_t GetMaxSubjectLength() override { return 0; }
    std::int32_t GetMaxTextLength() override { return 0; }
    ImportResult GetSubject(std::int32_t, char*, std::int32_t) override { return kImportErrNotOpen; }
    ImportResult GetText(std::int32_t, std::uint32_t*, char*, std::int32_t) override {
        return kImportErrNotOpen;
    }
    using CImportEngine::WriteLVDTextV2CompressBlock;
};

TEST(WriteLVDTextV2CompressBlock, ReplacesLengthOrRefusesEmptySlice) {
    CompressingEngine engine;
    const Bytes slice = FromString("abcabcd");
    Bytes out(2 * slice.size());
    // length is both the slice length going in and the block length coming out: the 7 bytes of
    // abcabcd become the 6-byte block of the first fixed case.
    std::uint32_t length = 7;
    EXPECT_EQ(engine.WriteLVDTextV2CompressBlock(slice.data(), out.data(), length), kImportOk);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(Hex(Bytes(out.begin(), out.begin() + 6)), Hex({0x61, 0x62, 0x63, 0x80, 0x18, 0x64}));

    length = 0;
    // A zero length is refused with kImportErrCompress and leaves length at 0.
    EXPECT_EQ(engine.WriteLVDTextV2CompressBlock(slice.data(), out.data(), length), kImportErrCompress);
    EXPECT_EQ(length, 0u);
}

}  // namespace
