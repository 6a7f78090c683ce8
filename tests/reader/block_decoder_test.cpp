/*
 * Tests UnpackBlock, the decoder of one flag-driven block, in three ways: against a table of
 * hand-made inputs, against long generated inputs that reach the look-ahead limit or the block
 * end, and against blocks packed by the builder's EncodeFlagBlock. Each call passes the block
 * length and, separately, how many input bytes are held in memory, so a case can place bytes
 * behind the block. The output buffer is always larger than the capacity passed, so any write past
 * the capacity shows up.
 */
#include "reader/block_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each int keeps only its low eight bits, so callers pass values from 0 to 255.
Bytes B(std::initializer_list<int> values) {
    Bytes bytes;
    for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

Bytes S(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// `a` is taken by value, so the result is built in the copy and the caller's vector stays
// unchanged.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct UnpackCase {
    const char* why;
    Bytes input;
    std::size_t inputLength;  // bytes that belong to the block; the rest of `input` is held behind it
    std::size_t capacity;
    bool lookAhead;
    Bytes expected;
    UnpackStop stop;
};

// Expected outputs follow the block format: flag bits from bit 7, a clear bit
// a literal, a set bit a (length - 2, distance) pair copied byte by byte.
std::vector<UnpackCase> UnpackCases() {
    const Bytes eighteenA(18, 'a');
    // A trace of case two: flag 0x40 marks the second item as a reference. The bytes 0xF0 0x01 are
    // length 15 + 2 = 17 at distance 1, so 'a' grows to eighteen 'a's, and the six clear bits that
    // follow take "bcdefg". The capacity cases show that a zero-flag group or a reference is
    // written whole or not at all.
    return {
        {"zero flag: eight literals", Cat(B({0x00}), S("ABCDEFGH")), 9, 64, false, S("ABCDEFGH"),
         UnpackStop::kInputEnd},
        {"distance 1, length 17 repeats the last byte",
         B({0x40, 0x61, 0xF0, 0x01, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67}), 10, 64, false,
         Cat(eighteenA, S("bcdefg")), UnpackStop::kInputEnd},
        {"block ends inside a group with a non-zero flag", B({0x01, 'x', 'y', 'z'}), 4, 64, false, S("xyz"),
         UnpackStop::kInputEnd},
        {"zero flag past the length: bytes held behind the block", Cat(B({0x00, 'a', 'b', 'c'}), S("defgh")),
         4, 64, false, S("abcdefgh"), UnpackStop::kInputEnd},
        {"zero flag with fewer than eight bytes held copies what is there", Cat(B({0x00}), S("abc")), 4, 64,
         false, S("abc"), UnpackStop::kInputEnd},
        {"back-reference whose second byte is not held ends the block", B({0x80, 0x10}), 2, 64, false,
         Bytes{}, UnpackStop::kInputEnd},
        {"distance 0 is refused", B({0x40, 'a', 0x00, 0x00}), 4, 64, false, S("a"), UnpackStop::kBadDistance},
        {"distance before the first byte is refused", B({0x40, 'a', 0x00, 0x02}), 4, 64, false, S("a"),
         UnpackStop::kBadDistance},
        {"back-reference first is refused", B({0x80, 0x00, 0x01}), 3, 64, false, Bytes{},
         UnpackStop::kBadDistance},
        {"output capacity stops a literal", Cat(B({0x00}), S("ABCDEFGH")), 9, 5, false, Bytes{},
         UnpackStop::kOutputFull},
        {"output capacity stops a back-reference", B({0x40, 'a', 0xF0, 0x01}), 4, 10, false, S("a"),
         UnpackStop::kOutputFull},
        {"empty block", Bytes{}, 0, 64, false, Bytes{}, UnpackStop::kInputEnd},
    };
}

TEST(UnpackBlock, DecodesAndStopsAsTabled) {
    for (const UnpackCase& c : UnpackCases()) {
        SCOPED_TRACE(c.why);
        // The buffer is filled with 0xCC and has 16 bytes beyond the capacity, so the loop below
        // can see any byte written past the capacity.
        Bytes output(c.capacity + 16, 0xCC);
        const UnpackResult result = UnpackBlock(c.input.data(), c.inputLength, c.input.size(), output.data(),
                                                c.capacity, c.lookAhead);
        EXPECT_EQ(result.stop, c.stop);
        // ASSERT rather than EXPECT, so the slice taken below never goes past what was written.
        ASSERT_EQ(result.written, c.expected.size());
        EXPECT_EQ(Bytes(output.begin(), output.begin() + static_cast<long>(result.written)), c.expected);
        // Nothing beyond the capacity is touched.
        for (std::size_t k = c.capacity; k < output.size(); ++k) ASSERT_EQ(output[k], 0xCC);
    }
}

TEST(UnpackBlock, LookAheadStopsAtFirstGroupBoundaryAfter2000Bytes) {
    // One literal, then groups of eight length-17 references: 136 bytes a group.
    Bytes input = B({0x00, 'a', 'a', 'a', 'a', 'a', 'a', 'a', 'a'});
    // The input starts with 9 bytes that yield 8 output bytes. Each 17-byte group (flag 0xFF plus
    // eight 0xF0 0x01 references) then yields 136 bytes. The loop ends at 9 + 235 × 17 = 4,004
    // bytes, so 4 held bytes lie past the 4,000-byte block.
    while (input.size() < 4000) {
        input.push_back(0xFF);
        for (int k = 0; k < 8; ++k) {
            input.push_back(0xF0);
            input.push_back(0x01);
        }
    }
    Bytes output(3000, 0);
    const UnpackResult result =
        UnpackBlock(input.data(), 4000, input.size(), output.data(), output.size(), true);
    // With look-ahead on, the stop falls only on a group boundary. After 14 groups 8 + 1,904 =
    // 1,912 bytes are written, not yet past 2,000; after 15 groups the count is 2,048.
    EXPECT_EQ(result.stop, UnpackStop::kLookAheadLimit);
    EXPECT_GT(result.written, kLookAheadMinimum);
    EXPECT_LE(result.written, kLookAheadMaximum);
    EXPECT_EQ(result.written, 8 + 15 * 136U);  // 2,048: the first boundary past 2,000

    // Without look-ahead the same input would expand to 8 + 235 × 136 bytes, far more than the
    // 3,000-byte output, so the output fills first.
    const UnpackResult full =
        UnpackBlock(input.data(), 4000, input.size(), output.data(), output.size(), false);
    EXPECT_EQ(full.stop, UnpackStop::kOutputFull);
}

TEST(UnpackBlock, ZeroFlagFiveBytesBeforeTheInputEndTakesFourHeldBytes) {
    // 442 literal groups end at input byte 3,978; a group of eight two-byte
    // references ends at 3,995; the zero flag byte there copies input bytes
    // 3,996 to 4,003, four of them past the 4,000-byte input.
    Bytes input;
    // Each group is a zero flag and eight literal bytes: 9 input bytes and 8 output bytes.
    for (int group = 0; group < 442; ++group) input = Cat(Cat(input, B({0x00})), S("literals"));
    input.push_back(0xFF);
    // Eight two-byte references of length 2 at distance 1 give 16 output bytes from 17 input
    // bytes.
    for (int item = 0; item < 8; ++item) input = Cat(input, B({0x00, 0x01}));
    ASSERT_EQ(input.size(), 3995U);
    input = Cat(input, Cat(B({0x00}), S("ABCDEFGH")));
    // The zeros pad the input to 5,000 bytes, so bytes are held behind the 4,000-byte block.
    // ABCDEFGH comes from bytes 3,996 to 4,003. The written count shows that decoding then stops,
    // with no trailing zero taken as another group.
    input.resize(5000, 0x00);
    Bytes output(4000, 0);
    const UnpackResult result =
        UnpackBlock(input.data(), 4000, input.size(), output.data(), output.size(), false);
    ASSERT_EQ(result.written, 442 * 8 + 16 + 8U);
    EXPECT_EQ(Bytes(output.begin() + static_cast<long>(result.written) - 8,
                    output.begin() + static_cast<long>(result.written)),
              S("ABCDEFGH"));

    // Where the caller holds nothing behind the input, only what is there is copied.
    const UnpackResult exact = UnpackBlock(input.data(), 4000, 4000, output.data(), output.size(), false);
    // The held size equals the block length, so only bytes 3,996 to 3,999 are copied.
    EXPECT_EQ(exact.written, 442 * 8 + 16 + 4U);
}

TEST(UnpackBlock, DecodesWhatTheBuilderEncodes) {
    std::string text;
    // The text repeats with 37 numbered variants, which gives the compressed encoding
    // back-references to find.
    for (int k = 0; k < 600; ++k) text += "entry " + std::to_string(k % 37) + " of the atlas; ";
    const Bytes source = S(text.substr(0, 4096));
    for (auto encoding : {lvtools::LvBlockEncoding::kCompressed, lvtools::LvBlockEncoding::kLiteral}) {
        // The sizes sit around the eight-item group (one short of it, exactly it, one past it),
        // plus a mid size and the whole 4,096-byte text.
        for (std::size_t size : {1U, 7U, 8U, 9U, 100U, 4096U}) {
            Bytes packed;
            lvtools::EncodeFlagBlock(source.data(), size, encoding, packed);
            // The output is exactly the source size, and the stop must still be kInputEnd: filling
            // the capacity exactly is not reported as full.
            Bytes output(size, 0);
            const UnpackResult result =
                UnpackBlock(packed.data(), packed.size(), packed.size(), output.data(), output.size(), false);
            EXPECT_EQ(result.stop, UnpackStop::kInputEnd) << size;
            EXPECT_EQ(output, Bytes(source.begin(), source.begin() + static_cast<long>(size))) << size;
        }
    }
}

}  // namespace
