// The document builder is the source of every test document, so these tests
// read its output with code of their own, written from the format rules, not
// from the builder: a block decoder that behaves like the reader's (including
// its look-ahead mode), a 4-bit text decoder, and a walk over both layouts.
#include "tools/lv_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using lvtools::LvBlockEncoding;
using lvtools::LvBuildOptions;
using lvtools::LvEntry;
using lvtools::LvLayout;
using lvtools::LvLayoutInfo;
using Bytes = std::vector<std::uint8_t>;

// Assembles a little-endian 32-bit value at byte offset `at`; for example 01 02 03 04 gives
// 0x04030201. Each byte is read with .at(), so an offset running past the image throws and the
// test fails instead of reading stray memory.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at)) | (static_cast<std::uint32_t>(b.at(at + 1)) << 8) |
           (static_cast<std::uint32_t>(b.at(at + 2)) << 16) |
           (static_cast<std::uint32_t>(b.at(at + 3)) << 24);
}

// The reader's block decoder: a zero flag copies eight bytes unconditionally;
// in look-ahead mode decoding stops at the first group boundary after 2,000
// output bytes. Input beyond `input` reads as the caller provided it (the
// caller pads). A bad back-reference fails the test, except in look-ahead
// mode, where whatever follows the next block may be decoded as garbage.
Bytes Unpack(const Bytes& input, std::size_t inputLength, bool lookAhead) {
    Bytes out;
    std::size_t i = 0;
    while (i < inputLength) {
        // The limit is checked only before each flag group, so output can overshoot 2,000 by up to
        // one group. That is at most eight references of 17 bytes, or 136 bytes.
        if (lookAhead && out.size() > 2000) break;
        const std::uint8_t flag = input.at(i++);
        if (flag == 0) {
            // Copies eight bytes without checking against inputLength, as the reader does. Reads
            // beyond the vector are caught by .at().
            for (int k = 0; k < 8; ++k) out.push_back(input.at(i++));
            continue;
        }
        // Flag bits are taken from the most significant down. A set bit is a two-byte
        // back-reference and a clear bit is one literal byte.
        for (int bit = 7; bit >= 0; --bit) {
            // A short last group ends when the input runs out, even with flag bits left over.
            if (i >= inputLength) break;
            if (flag & (1 << bit)) {
                // The high half of the first byte gives length minus two, so lengths run 2..17.
                // The remaining 12 bits give a distance of 1..4095. For example, F0 01 means copy
                // 17 bytes from one byte back.
                const std::size_t length = (input.at(i) >> 4) + 2u;
                const std::size_t distance = ((input.at(i) & 15u) << 8) | input.at(i + 1);
                i += 2;
                if (distance == 0 || distance > out.size()) {
                    // In look-ahead mode a bad reference just ends decoding, because the bytes
                    // after the next block need not form a valid block.
                    if (lookAhead) return out;
                    ADD_FAILURE() << "back-reference of distance " << distance << " at output " << out.size();
                    return out;
                }
                // Bytes are copied one at a time, so a distance shorter than the length repeats
                // freshly written output. This is how distance 1 produces a run.
                for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
            } else {
                out.push_back(input.at(i++));
            }
        }
    }
    return out;
}

// --- Block encoder ---------------------------------------------------------

// The two decoding examples the format is defined by, run through both the
// test's decoder and the library's check decoder, so neither drifts.
TEST(FlagBlockDecoders, AgreeOnTheDefiningExamples) {
    // Flag 0x00 followed by eight literals. In the second block, flag 0x40 reads bit 7 as the
    // literal 'a', then bit 6 as F0 01 (17 more 'a's, for 18 in all), then bits 5..0 as the
    // literals b..g.
    const Bytes zeroFlag = {0x00, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    const Bytes runOf18 = {0x40, 0x61, 0xF0, 0x01, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67};
    Bytes expectedRun(18, 0x61);
    for (std::uint8_t c = 0x62; c <= 0x67; ++c) expectedRun.push_back(c);

    EXPECT_EQ(Unpack(zeroFlag, zeroFlag.size(), false), Bytes(zeroFlag.begin() + 1, zeroFlag.end()));
    EXPECT_EQ(Unpack(runOf18, runOf18.size(), false), expectedRun);
    Bytes out;
    // The limit of 100 is well above both outputs, so only the decoding itself is compared. `out`
    // is reused, so the second comparison holds only if each call leaves just its own output
    // there.
    ASSERT_TRUE(lvtools::DecodeFlagBlock(zeroFlag.data(), zeroFlag.size(), 100, out));
    EXPECT_EQ(out, Bytes(zeroFlag.begin() + 1, zeroFlag.end()));
    ASSERT_TRUE(lvtools::DecodeFlagBlock(runOf18.data(), runOf18.size(), 100, out));
    EXPECT_EQ(out, expectedRun);
}

// Each block breaks exactly one rule of the check decoder, with everything else kept well-formed.
TEST(FlagBlockDecoders, CheckDecoderRefusesMalformedBlocks) {
    struct Case {
        Bytes block;
        std::size_t maxOutput;
        const char* why;
    } cases[] = {
        {{0x80, 0x00, 0x01}, 100, "reference before the first byte"},
        {{0x40, 'a', 0x00, 0x00}, 100, "distance 0"},
        {{0x00, 'a', 'b', 'c'}, 100, "zero flag with three bytes left"},
        {{0x40, 'a', 0xF0, 0x01}, 10, "output above the limit"},
        {{0x40, 'a', 0xF0}, 100, "reference cut in half"},
    };
    for (const Case& c : cases) {
        Bytes out;
        EXPECT_FALSE(lvtools::DecodeFlagBlock(c.block.data(), c.block.size(), c.maxOutput, out)) << c.why;
    }
}

// Deterministic for a given seed. A small alphabet restricts bytes to 0..alphabet-1, which gives
// data full of repeats.
Bytes RandomBytes(std::size_t n, std::uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(alphabet));
    return b;
}

struct BlockCase {
    const char* name;
    Bytes data;
};

std::vector<BlockCase> BlockCases() {
    std::vector<BlockCase> cases;
    cases.push_back({"empty", {}});
    // Lengths on both sides of one and two full flag groups of eight items.
    for (std::size_t n : {1u, 7u, 8u, 9u, 15u, 16u, 17u})
        cases.push_back({"short random", RandomBytes(n, 7)});
    cases.push_back({"random 4096", RandomBytes(4096, 1)});
    cases.push_back({"small alphabet 10000", RandomBytes(10000, 2, 3)});
    cases.push_back({"run of 10000", Bytes(10000, 'a')});
    cases.push_back({"run of NUL 333", Bytes(333, 0)});
    Bytes far = RandomBytes(4095, 3);
    // The copy begins at index 4095 and repeats index 0, which is the largest distance a 12-bit
    // field can express.
    far.insert(far.end(), far.begin(), far.begin() + 40);  // matches exactly 4,095 back
    cases.push_back({"repeat at the largest distance", far});
    Bytes tooFar = RandomBytes(4096, 4);
    // Here the repeat lies 4,096 back, one beyond reach. The encoder must not use it, and the
    // decoder fails the test on any distance it cannot resolve.
    tooFar.insert(tooFar.end(), tooFar.begin(), tooFar.begin() + 40);  // 4,096 back: out of reach
    cases.push_back({"repeat beyond the largest distance", tooFar});
    Bytes words;
    const std::string text = "the quick brown fox jumps over the lazy dog; ";
    // Each repeat drops 0..6 trailing characters, so matches do not recur at one fixed period.
    for (int k = 0; k < 300; ++k) words.insert(words.end(), text.begin(), text.end() - (k % 7));
    cases.push_back({"text", words});
    return cases;
}

TEST(FlagBlockEncoder, RoundTripsTrickyDataInBothEncodings) {
    for (const BlockCase& c : BlockCases()) {
        for (LvBlockEncoding encoding : {LvBlockEncoding::kCompressed, LvBlockEncoding::kLiteral}) {
            SCOPED_TRACE(std::string(c.name) +
                         (encoding == LvBlockEncoding::kLiteral ? " literal" : " compressed"));
            Bytes packed;
            lvtools::EncodeFlagBlock(c.data.data(), c.data.size(), encoding, packed);
            // The reader's decoder runs over exactly the compressed length; a zero
            // flag in a short last group would read past it, which .at() reports.
            EXPECT_EQ(Unpack(packed, packed.size(), false), c.data);
            Bytes checked;
            // The output limit is exactly the input size, so any decoded byte beyond the original
            // makes the check decoder fail.
            EXPECT_TRUE(lvtools::DecodeFlagBlock(packed.data(), packed.size(), c.data.size(), checked));
            if (encoding == LvBlockEncoding::kLiteral) {
                // A literal block costs one flag byte per group of eight bytes plus the bytes
                // themselves. For example, 9 bytes give 9 + 2 = 11.
                EXPECT_EQ(packed.size(), c.data.size() + (c.data.size() + 7) / 8);
            }
        }
    }
}

TEST(FlagBlockEncoder, CompressesRepetitiveData) {
    const Bytes run(10000, 'a');
    Bytes packed;
    lvtools::EncodeFlagBlock(run.data(), run.size(), LvBlockEncoding::kCompressed, packed);
    // 17 bytes per two-byte reference, one flag byte per eight references.
    EXPECT_LT(packed.size(), run.size() / 7);

    Bytes random = RandomBytes(4096, 9);
    packed.clear();
    lvtools::EncodeFlagBlock(random.data(), random.size(), LvBlockEncoding::kCompressed, packed);
    // Random bytes barely compress, so only the literal cost plus one byte is allowed. For 4,096
    // bytes that is 4096 + 512 + 1.
    EXPECT_LE(packed.size(), random.size() + random.size() / 8 + 1);
}

// --- 4-bit text code -------------------------------------------------------

// Written from the code tables: frequent characters 0..11, escapes 13..15 with
// one operand, 12 with two (high half, then low half); codes are read high
// half first and decoding stops once all bytes have been taken and the
// current code is complete.
std::string DecodeNibbles(const Bytes& in) {
    static const char frequent[] = " eoatnirslh.";
    // Indexed by escape code minus 13; each operand half picks one of sixteen characters.
    static const char* const escapes[3] = {"bcdfgjkmpquvwxyz", "ABCDEFGHIJKLMNOP", "QRSTUVWXYZ,;@'()"};
    std::string out;
    if (in.empty()) return out;
    std::size_t nibble = 0;  // index over halves
    auto next = [&]() -> unsigned {
        const std::size_t byte = nibble / 2;
        // A half beyond the input reads as 0. An escape whose operand would lie past the end
        // therefore decodes with operand 0 instead of failing.
        const unsigned value = byte < in.size() ? (nibble % 2 == 0 ? in[byte] >> 4 : in[byte] & 15u) : 0;
        ++nibble;
        return value;
    };
    // Halves consumed so far, rounded up to whole bytes; for example, five halves have taken three
    // bytes.
    auto bytesTaken = [&]() { return (nibble + 1) / 2; };
    // A do-while, so non-empty input always yields at least one code. A leftover low half in the
    // last byte is ignored as filler.
    do {
        const unsigned code = next();
        if (code < 12) {
            out.push_back(frequent[code]);
        } else if (code == 12) {
            const unsigned high = next();
            const unsigned low = next();
            out.push_back(static_cast<char>((high << 4) | low));
        } else {
            out.push_back(escapes[code - 13][next()]);
        }
    } while (bytesTaken() < in.size());
    return out;
}

TEST(NibbleCode, TestDecoderMatchesTheDefiningExamples) {
    // Five halves take all three bytes, so the final low half (5) is never decoded.
    EXPECT_EQ(DecodeNibbles({0x01, 0x23, 0x45}), " eoat");
    // 12 followed by 4 and 1 forms the literal byte 0x41; after three halves both bytes are taken,
    // so the trailing F is filler.
    EXPECT_EQ(DecodeNibbles({0xC4, 0x1F}), "A");
    // 13,0 gives 'b'; 14,1 gives 'B'; 15,10 gives the eleventh character of the third escape
    // table, ','.
    EXPECT_EQ(DecodeNibbles({0xD0, 0xE1, 0xFA}), "bB,");
    EXPECT_EQ(DecodeNibbles({}), "");
}

TEST(NibbleCode, EncoderPicksTheShortestCode) {
    // Expected bytes worked out by hand from the tables.
    struct Case {
        std::string text;
        Bytes encoded;
    } cases[] = {
        {" eoat", {0x01, 0x23, 0x40}},  // five frequent codes, filler in the last low half
        {"A", {0xE0}},
        {"b", {0xD0}},
        {"bB,", {0xD0, 0xE1, 0xFA}},
        {"@", {0xFC}},
        {"\n", {0xC0, 0xA0}},     // literal: 12, 0, 10, filler
        {"e\xE9", {0x1C, 0xE9}},  // literal after a frequent code ends on a byte boundary
        {"ee", {0x1C, 0x65}},     // a last code in the last low half would not be decoded
        {"eA", {0x1E, 0x00}},     // an escape may start there: its operand is in the next byte
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(c.text.data());
        EXPECT_EQ(lvtools::EncodeNibbleText(p, c.text.size()), c.encoded) << c.text;
    }
}

// Bytes 1..255 only. NUL is left out because texts are NUL-terminated and the builder refuses NUL
// in a text.
TEST(NibbleCode, RoundTripsEveryByteAndEveryEnding) {
    std::string all;
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::vector<std::string> texts = {all,  "e",  "ee",   "eee",   "x",
                                      "xe", "ex", "\x01", "e\x01", "Hello, World (1)."};
    std::mt19937 rng(5);
    for (int k = 0; k < 200; ++k) {
        // Random strings of 0..39 bytes, again never containing NUL.
        std::string s(rng() % 40, 'x');
        for (char& c : s) c = static_cast<char>(1 + rng() % 255);
        texts.push_back(s);
    }
    for (const std::string& text : texts) {
        const Bytes encoded =
            lvtools::EncodeNibbleText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        EXPECT_EQ(DecodeNibbles(encoded), text);
    }
}

// --- Current layout --------------------------------------------------------

struct ReadBack {
    // Subjects and full texts, in index order, as the reader would present them.
    std::vector<std::string> subjects;
    std::vector<std::string> texts;
};

// Reads a current-layout image the way the reader does: header fields,
// sections, index, block tables, then every entry head from its block plus
// the look-ahead decoded from the 4,000 bytes after that block, and the
// continuation chain through the continuation blocks.
ReadBack ReadCurrent(const Bytes& image) {
    ReadBack result;
    // The entry count sits at header offset 24 and the sections' total length at 32. The sections
    // start right after the 36-byte header.
    const std::int32_t count = static_cast<std::int32_t>(U32(image, 24));
    const std::uint32_t t = U32(image, 32);
    const std::size_t p = 36 + t;
    // The index holds one 4-byte offset per entry. The entry section follows it with a length word
    // counted from just after itself, so that length leads to the continuation section.
    const std::size_t q = p + 4 * static_cast<std::size_t>(count);
    const std::size_t r = q + 4 + U32(image, q);
    const std::size_t b = U32(image, q + 4);
    const std::size_t n = U32(image, q + 8);
    // The entry section holds, in order, a block count, the uncompressed block size, and b pairs
    // of (offset, packed length), followed by the packed blocks. The continuation section has the
    // same shape.
    const std::size_t entryBase = q + 12 + 8 * b;
    const std::size_t k = U32(image, r + 4);
    const std::size_t m = U32(image, r + 8);
    const std::size_t contBase = r + 12 + 8 * k;

    // Back to back, in table order, ending where the section length says.
    std::size_t expected = 0;
    for (std::size_t i = 0; i < b; ++i) {
        EXPECT_EQ(U32(image, q + 12 + 8 * i), expected) << "entry block " << i;
        expected += U32(image, q + 16 + 8 * i);
    }
    EXPECT_EQ(entryBase + expected, r);
    expected = 0;
    // The continuation table must be contiguous as well; its end is not compared with anything.
    for (std::size_t i = 0; i < k; ++i) {
        EXPECT_EQ(U32(image, r + 12 + 8 * i), expected) << "continuation block " << i;
        expected += U32(image, r + 16 + 8 * i);
    }

    // Returns the decoded block and the image offset just past its packed bytes, which is where
    // the look-ahead starts. A block may decode shorter than the block size, but never longer.
    auto decodeBlock = [&](std::size_t tableAt, std::size_t base, std::size_t i, std::size_t size) {
        const std::size_t at = base + U32(image, tableAt + 8 * i);
        const std::size_t length = U32(image, tableAt + 8 * i + 4);
        const Bytes packed(image.begin() + static_cast<std::ptrdiff_t>(at),
                           image.begin() + static_cast<std::ptrdiff_t>(at + length));
        Bytes out = Unpack(packed, packed.size(), false);
        EXPECT_LE(out.size(), size);
        return std::make_pair(out, at + length);
    };
    Bytes contStream;
    // The continuation blocks are joined into one stream, so continuation pointers are positions
    // in uncompressed continuation data. Every block but the last must be full, or later positions
    // would shift.
    for (std::size_t i = 0; i < k; ++i) {
        const Bytes block = decodeBlock(r + 12, contBase, i, m).first;
        if (i + 1 < k) {
            EXPECT_EQ(block.size(), m);
        }
        contStream.insert(contStream.end(), block.begin(), block.end());
    }

    for (std::int32_t e = 0; e < count; ++e) {
        // Index offsets are positions in the uncompressed entry stream. For example, with n = 64,
        // offset 82 means block 1, byte 18.
        const std::size_t offset = U32(image, p + 4 * static_cast<std::size_t>(e));
        const std::size_t block = offset / n;
        if (block >= b) {
            ADD_FAILURE() << "entry " << e << " points past the last block";
            return result;
        }
        auto decoded = decodeBlock(q + 12, entryBase, block, n);
        Bytes buffer = decoded.first;
        // Only a block with a successor gets look-ahead. It must then be full, so the look-ahead
        // bytes line up exactly after its end.
        if (block + 1 < b) {
            EXPECT_EQ(buffer.size(), n);
            Bytes ahead(image.begin() + static_cast<std::ptrdiff_t>(decoded.second), image.end());
            // Zero bytes past the end of the image keep the decoder's unchecked reads, up to eight
            // beyond the 4,000, inside the vector.
            ahead.resize(5000, 0);  // a short file: read what is there
            const Bytes more = Unpack(ahead, 4000, true);
            buffer.insert(buffer.end(), more.begin(), more.end());
        }
        std::size_t at = offset % n;
        // The high bit of the prefix byte marks a 4-byte little-endian continuation pointer after
        // it. Without that bit the prefix is followed directly by the NUL-terminated subject and
        // then the NUL-terminated text head.
        const std::uint8_t prefix = buffer.at(at);
        std::int64_t pointer = -1;
        if (prefix & 0x80) pointer = U32(buffer, at + 1);
        at += (prefix & 0x80) ? 5 : 1;
        std::string subject;
        while (buffer.at(at) != 0) subject.push_back(static_cast<char>(buffer.at(at++)));
        ++at;
        std::string text;
        while (buffer.at(at) != 0) text.push_back(static_cast<char>(buffer.at(at++)));
        // The continuation text runs from the pointer to the next NUL in the joined stream and is
        // appended to the head.
        if (pointer >= 0) {
            for (std::size_t c = static_cast<std::size_t>(pointer); contStream.at(c) != 0; ++c)
                text.push_back(static_cast<char>(contStream[c]));
        }
        result.subjects.push_back(subject);
        result.texts.push_back(text);
    }
    return result;
}

std::vector<LvEntry> MixedEntries() {
    std::vector<LvEntry> entries;
    std::mt19937 rng(11);
    for (int i = 0; i < 120; ++i) {
        LvEntry e;
        e.subject = "subject " + std::to_string(i);
        e.subject += std::string(rng() % 20, static_cast<char>('a' + i % 26));
        // Every tenth entry gets 3,000..11,999 bytes of text, far more than most of the block
        // sizes tried. The others get under 300 bytes.
        const std::size_t length = i % 10 == 0 ? 3000 + rng() % 9000 : rng() % 300;
        for (std::size_t k = 0; k < length; ++k) e.text.push_back(static_cast<char>(1 + rng() % 255));
        entries.push_back(e);
    }
    // An empty subject and text, then a subject with bytes above 127 and a text of control
    // characters.
    entries.push_back({"", ""});
    entries.push_back({"\xE9t\xE9", "\t\x11target>shown\t\x12"});
    return entries;
}

TEST(CurrentLayout, EveryEntryReadsBackThroughBlocksAndLookAhead) {
    const std::vector<LvEntry> entries = MixedEntries();
    for (std::uint32_t blockSize : {64u, 100u, 2048u, 2500u, 4096u}) {
        for (LvBlockEncoding encoding : {LvBlockEncoding::kCompressed, LvBlockEncoding::kLiteral}) {
            SCOPED_TRACE("block size " + std::to_string(blockSize));
            LvBuildOptions o;
            o.entryBlockSize = blockSize;
            // Continuation blocks are small only in the 64-byte round.
            o.contBlockSize = blockSize == 64 ? 64 : 4096;
            o.encoding = encoding;
            Bytes image;
            std::string error;
            LvLayoutInfo info;
            ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;
            const ReadBack back = ReadCurrent(image);
            ASSERT_EQ(back.subjects.size(), entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                EXPECT_EQ(back.subjects[i], entries[i].subject) << "entry " << i;
                EXPECT_EQ(back.texts[i], entries[i].text) << "entry " << i;
            }
        }
    }
}

// Random documents over small block sizes, where heads cross block ends all
// the time: every subject is short enough for the rule, so every build must
// succeed and read back whole.
TEST(CurrentLayout, RandomDocumentsOverSmallBlocksReadBack) {
    std::mt19937 gen(2026);
    // Wraps the generator so every draw is a 32-bit unsigned value, keeping each use of % in
    // unsigned arithmetic.
    auto rng = [&gen] { return static_cast<std::uint32_t>(gen()); };
    for (int round = 0; round < 60; ++round) {
        LvBuildOptions o;
        o.entryBlockSize = 3 + rng() % 300;
        o.contBlockSize = 1 + rng() % 300;
        o.encoding = rng() % 2 ? LvBlockEncoding::kLiteral : LvBlockEncoding::kCompressed;
        o.continuationThreshold = rng() % 400;
        o.textHeadBytes = rng() % 50;
        // A head may reach at most min(n, 2000) bytes past the end of its block. Subtracting 7
        // leaves room for the prefix, a 4-byte pointer and both NULs with an empty text head, so a
        // subject up to this length can always be placed at a block start.
        const std::size_t room = o.entryBlockSize + std::min<std::size_t>(o.entryBlockSize, 2000) - 7;
        std::vector<LvEntry> entries(rng() % 40);
        for (LvEntry& e : entries) {
            e.subject.resize(rng() % (room + 1));
            e.text.resize(rng() % (3 * o.entryBlockSize));
            for (char& c : e.subject) c = static_cast<char>(1 + rng() % 255);
            // Bytes 1..4 keep long texts compressible and free of NUL.
            for (char& c : e.text) c = static_cast<char>(1 + rng() % 4);  // compressible
            // About a quarter of the entries get filler of 0..n-1 bytes first, moving their heads
            // to arbitrary positions, often near a block end.
            o.gapBefore.push_back(rng() % 4 == 0 ? rng() % o.entryBlockSize : 0u);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", block size " + std::to_string(o.entryBlockSize));
        Bytes image;
        std::string error;
        LvLayoutInfo info;
        ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;
        // An empty document is only required to build.
        if (entries.empty()) continue;
        const ReadBack back = ReadCurrent(image);
        ASSERT_EQ(back.subjects.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(back.subjects[i], entries[i].subject) << "entry " << i;
            EXPECT_EQ(back.texts[i], entries[i].text) << "entry " << i;
        }
    }
}

TEST(CurrentLayout, HeaderSectionsAndTablesLandWhereTheyBelong) {
    LvBuildOptions o;
    o.version = 2001;
    o.kind = lvtools::kLvKindAlternate;
    o.headerWord0 = 0xA0A0A0A0;
    o.headerWord1 = 0xB1B1B1B1;
    o.headerWord3 = 0xC3C3C3C3;
    o.sorted = 7;
    o.sections = {{5, 1, "abc"}, {6, 2, ""}};
    o.entryBlockSize = 64;
    o.contBlockSize = 32;
    const std::vector<LvEntry> entries = {{"a", "one"}, {"b", std::string(2000, 'x')}};
    Bytes image;
    std::string error;
    LvLayoutInfo info;
    ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;

    EXPECT_EQ(U32(image, 0), 0xA0A0A0A0u);
    EXPECT_EQ(U32(image, 4), 0xB1B1B1B1u);
    EXPECT_EQ(U32(image, 8), 0x100016D2u);
    EXPECT_EQ(U32(image, 12), 0xC3C3C3C3u);
    EXPECT_EQ(U32(image, 16), 2001u);
    EXPECT_EQ(U32(image, 20), 7u);
    EXPECT_EQ(U32(image, 24), 2u);
    EXPECT_EQ(U32(image, 28), 2u);
    // Two section records, each a 12-byte header of three words plus data: 12 + 3 and 12 + 0
    // bytes.
    EXPECT_EQ(U32(image, 32), 12u + 3u + 12u);
    EXPECT_EQ(U32(image, 36), 5u);
    EXPECT_EQ(U32(image, 40), 1u);
    EXPECT_EQ(U32(image, 44), 3u);
    // The second record starts right after "abc", at 48 + 3 = 51, with no alignment.
    EXPECT_EQ(U32(image, 51), 6u);
    EXPECT_EQ(U32(image, 55), 2u);
    EXPECT_EQ(U32(image, 59), 0u);
    // The index follows the sections: 36 + 27 = 63. Its two 4-byte offsets put the entry section
    // at 71.
    EXPECT_EQ(info.indexOffset, 63u);
    EXPECT_EQ(info.entrySectionOffset, 63u + 8u);
    EXPECT_EQ(U32(image, info.indexOffset), 0u);
    EXPECT_EQ(U32(image, info.entrySectionOffset + 8), 64u);
    EXPECT_EQ(U32(image, info.contSectionOffset + 8), 32u);
    // Entry 1's remaining 2000 - 113 characters plus its NUL, in 32-byte blocks, rounded up: 1888
    // / 32 gives 59.
    EXPECT_EQ(U32(image, info.contSectionOffset + 4), (2000u - 113u + 1u + 31u) / 32u);
    EXPECT_EQ(info.contPointers, (std::vector<std::int64_t>{-1, 0}));
    // The second head starts at 7 and may reach byte 128: 113 bytes of text fit.
    EXPECT_EQ(info.textHeadLengths[1], 113u);
}

TEST(CurrentLayout, ContinuationStartsAboveTheThreshold) {
    LvBuildOptions o;
    o.continuationThreshold = 100;
    o.textHeadBytes = 10;
    const std::vector<LvEntry> entries = {
        {"at", std::string(100, 'a')}, {"above", std::string(101, 'b')}, {"nohead", std::string(150, 'c')}};
    LvLayoutInfo info;
    Bytes image;
    std::string error;
    ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;
    // A text of exactly the threshold stays inline, and 101 bytes go to continuation. Entry 1's
    // remaining 91 bytes plus a NUL take 92 bytes, so entry 2's continuation starts at 92.
    EXPECT_EQ(info.contPointers, (std::vector<std::int64_t>{-1, 0, 92}));
    EXPECT_EQ(info.textHeadLengths, (std::vector<std::size_t>{100, 10, 10}));

    o.textHeadBytes = 0;  // an empty head: the continuation holds the whole text
    ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;
    // Texts that stay inline keep their full length even when textHeadBytes is 0.
    EXPECT_EQ(info.textHeadLengths, (std::vector<std::size_t>{100, 0, 0}));
    const ReadBack back = ReadCurrent(image);
    EXPECT_EQ(back.texts[1], entries[1].text);
    EXPECT_EQ(back.texts[2], entries[2].text);
}

TEST(CurrentLayout, GapsPlaceHeadsAtChosenPositionsAcrossBlockEnds) {
    LvBuildOptions o;
    o.entryBlockSize = 64;
    o.gapBefore = {60, 0, 3};
    // With no pointer, the prefix byte carries these low bits, as the stream byte at offset 60
    // shows.
    o.prefixLowBits = 0x7F;
    const std::vector<LvEntry> entries = {{"head", "crosses the end"}, {"next", "x"}, {"z", ""}};
    LvLayoutInfo info;
    Bytes image;
    std::string error;
    ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;
    // The first head starts at 60: 1 + "head\0" + 15 + 1 = 22 bytes, so it ends at 82, past the
    // block end at 64. The next head takes 8 bytes (82 to 90), then a 3-byte gap puts the third at
    // 93.
    EXPECT_EQ(info.entryOffsets, (std::vector<std::uint32_t>{60, 82, 93}));
    EXPECT_EQ(info.entryStream[60], 0x7F);
    const ReadBack back = ReadCurrent(image);
    EXPECT_EQ(back.texts[0], "crosses the end");
    EXPECT_EQ(back.subjects[2], "z");
}

TEST(CurrentLayout, HeadThatCannotReachTheLookAheadMovesOrIsRefused) {
    LvBuildOptions o;
    o.entryBlockSize = 64;
    // A head of 1 + 120 + 1 + 4 + 1 = 127 bytes fits from a block start (64 + 64)
    // but not from offset 12.
    const std::vector<LvEntry> fits = {{"short", "0123"}, {std::string(120, 's'), "text"}};
    LvLayoutInfo info;
    Bytes image;
    std::string error;
    ASSERT_TRUE(lvtools::BuildLvDocument(fits, o, image, error, &info)) << error;
    // From offset 12 the 127-byte head would run to 139, beyond the 128 the look-ahead covers. The
    // builder moves it to the next block start instead of refusing it.
    EXPECT_EQ(info.entryOffsets[1], 64u);
    EXPECT_EQ(info.textHeadLengths[1], 4u);
    EXPECT_EQ(ReadCurrent(image).texts[1], "text");

    const std::vector<LvEntry> longest = {{std::string(125, 's'), ""}};
    // 1 + 125 + 1 + 1 = 128 bytes reaches exactly the end of the look-ahead from a block start,
    // while 126 goes one byte beyond. A refusal leaves the image empty and names the entry.
    EXPECT_TRUE(lvtools::BuildLvDocument(longest, o, image, error)) << error;
    const std::vector<LvEntry> tooLong = {{std::string(126, 's'), ""}};
    EXPECT_FALSE(lvtools::BuildLvDocument(tooLong, o, image, error));
    EXPECT_NE(error.find("entry 0"), std::string::npos) << error;
    EXPECT_TRUE(image.empty());

    // With large blocks the look-ahead, not the block, sets the limit.
    o.entryBlockSize = 4096;
    // Subject plus prefix, NULs and "t" total 4096 + 2000 bytes, exactly the block plus the
    // 2,000-byte look-ahead limit; one more byte is refused.
    const std::vector<LvEntry> large = {{std::string(4096 + 2000 - 4, 's'), "t"}};
    ASSERT_TRUE(lvtools::BuildLvDocument(large, o, image, error)) << error;
    EXPECT_EQ(ReadCurrent(image).texts[0], "t");
    const std::vector<LvEntry> larger = {{std::string(4096 + 2000 - 3, 's'), "t"}};
    EXPECT_FALSE(lvtools::BuildLvDocument(larger, o, image, error));
}

TEST(Builder, RefusesWhatNoDocumentCanHold) {
    struct Case {
        std::vector<LvEntry> entries;
        LvLayout layout;
        std::uint32_t version;
        std::uint32_t blockSize;
        const char* why;
    } cases[] = {
        {{{std::string("a\0b", 3), "t"}}, LvLayout::kCurrent, 2000, 4096, "NUL in a subject"},
        {{{"a", std::string("t\0", 2)}}, LvLayout::kLegacy, 1991, 4096, "NUL in a text"},
        {{{"a", "t"}}, LvLayout::kCurrent, 1999, 4096, "current layout with a legacy version"},
        {{{"a", "t"}}, LvLayout::kLegacy, 2000, 4096, "legacy layout with a current version"},
        {{{"a", "t"}}, LvLayout::kCurrent, 2000, 0, "block size 0"},
    };
    for (const Case& c : cases) {
        LvBuildOptions o;
        o.layout = c.layout;
        o.version = c.version;
        o.entryBlockSize = c.blockSize;
        Bytes image;
        std::string error;
        EXPECT_FALSE(lvtools::BuildLvDocument(c.entries, o, image, error)) << c.why;
        EXPECT_FALSE(error.empty()) << c.why;
    }
    // Filler that would pass the signed 32-bit offsets is refused before it is allocated.
    LvBuildOptions huge;
    // 0x80000000 is one past the largest signed 32-bit offset, so the gap alone makes the image
    // unaddressable.
    huge.gapBefore = {0x80000000u};
    Bytes image;
    std::string error;
    EXPECT_FALSE(lvtools::BuildLvDocument({{"a", "t"}}, huge, image, error));
    huge.gapBefore.clear();
    huge.trailingPadding = 0x80000000u;
    EXPECT_FALSE(lvtools::BuildLvDocument({{"a", "t"}}, huge, image, error));
}

TEST(CurrentLayout, EmptyDocumentHasNoBlocksAndPaddingFollows) {
    LvBuildOptions o;
    o.trailingPadding = 5000;
    Bytes image;
    std::string error;
    LvLayoutInfo info;
    ASSERT_TRUE(lvtools::BuildLvDocument({}, o, image, error, &info)) << error;
    EXPECT_EQ(U32(image, 24), 0u);
    EXPECT_EQ(U32(image, info.entrySectionOffset + 4), 0u);
    // Header, no sections, an empty index, and two 12-byte section headers with no blocks,
    // followed by the padding.
    EXPECT_EQ(image.size(), 36u + 12u + 12u + 5000u);
}

// --- Legacy layout ---------------------------------------------------------

TEST(LegacyLayout, RecordsAndTextCodesFollowTheVersion) {
    const std::vector<LvEntry> entries = {
        {"Alpha", "the first @ entry"}, {"", ""}, {"\xC4rger", "Line\tone \x11x\x12 (\xFF)"}};
    for (std::uint32_t version : {0u, 1991u, 1992u, 1993u, 1994u, 1999u}) {
        SCOPED_TRACE(version);
        LvBuildOptions o;
        o.layout = LvLayout::kLegacy;
        o.version = version;
        o.legacyReserved = 0x55AA55AA;
        Bytes image;
        std::string error;
        LvLayoutInfo info;
        ASSERT_TRUE(lvtools::BuildLvDocument(entries, o, image, error, &info)) << error;
        EXPECT_EQ(U32(image, 16), version);
        EXPECT_EQ(U32(image, 20), entries.size());
        EXPECT_EQ(U32(image, 24), 0x55AA55AAu);
        // Versions ending in 2 or 3 store texts in the 4-bit code; all the others store raw bytes.
        const bool nibble = version % 10 == 2 || version % 10 == 3;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // The legacy header ends with a table of record offsets, one word per entry, starting
            // at 28.
            const std::size_t x = U32(image, 28 + 4 * i);
            EXPECT_EQ(x, info.legacyEntryRecords[i]);
            // A record is a length-prefixed subject followed by a word pointing to the text
            // record, which is itself a length followed by the stored bytes.
            const std::size_t l1 = U32(image, x);
            EXPECT_EQ(std::string(image.begin() + static_cast<std::ptrdiff_t>(x + 4),
                                  image.begin() + static_cast<std::ptrdiff_t>(x + 4 + l1)),
                      entries[i].subject);
            const std::size_t y = U32(image, x + 4 + l1);
            const std::size_t l2 = U32(image, y);
            ASSERT_LE(y + 4 + l2, image.size());
            const Bytes raw(image.begin() + static_cast<std::ptrdiff_t>(y + 4),
                            image.begin() + static_cast<std::ptrdiff_t>(y + 4 + l2));
            const std::string text = nibble ? DecodeNibbles(raw) : std::string(raw.begin(), raw.end());
            EXPECT_EQ(text, entries[i].text);
        }
    }
}

}  // namespace
