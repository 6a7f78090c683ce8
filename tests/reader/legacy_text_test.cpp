/*
 * Tests DecodeNibbleText, which expands the 4-bit codes of legacy texts into characters, and
 * CopyPlainText, which copies plain legacy text. Both write a NUL-terminated string bounded by an
 * output size and report its length through an optional pointer. The checks cover a table of
 * codes, an output that runs out of room, and a round trip through the builder's EncodeNibbleText.
 */
#include "reader/legacy_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct NibbleCase {
    const char* why;
    Bytes input;
    std::string expected;
};

// Codes: 0-11 " eoatnirslh.", 12 literal (two operand codes), 13/14/15 escape tables.
const std::vector<NibbleCase> kNibbleCases = {
    {"frequent codes; the last byte's low half begins no code", {0x01, 0x23, 0x45}, " eoat"},
    {"literal escape", {0xC4, 0x1F}, "A"},
    {"the three escape tables", {0xD0, 0xE1, 0xFA}, "bB,"},
    {"empty", {}, ""},
    {"escape 15 at-sign, apostrophe, parentheses", {0xFC, 0xFD, 0xFE, 0xFF, 0x00}, "@'() "},
    {"escape whose operand is the last byte's high half", {0x0D, 0xF0}, " z"},
    {"escape in the last byte's high half takes its low half", {0xD0}, "b"},
    {"literal escape in the high half of the last byte is dropped", {0x01, 0xC4}, " e"},
    {"literal spanning the last byte completes", {0x0C, 0x41}, " A"},
    {"single byte: only its high half", {0xB0}, "."},
};

// The high half of each byte is read first. A code that starts in the last byte's low half is
// dropped. A code that starts in the last byte's high half is decoded only if its operands fit:
// {0x01, 0xC4} gives " e" because the literal escape needs two more halves.
TEST(DecodeNibbleText, DecodesTabledCodes) {
    for (const NibbleCase& c : kNibbleCases) {
        SCOPED_TRACE(c.why);
        // The output is filled with 'Z' and sized beyond any case, so a missing NUL would show in
        // the string. length starts at 99 so that it must be overwritten.
        std::vector<char> output(2 * c.input.size() + 8, 'Z');
        std::size_t length = 99;
        EXPECT_EQ(DecodeNibbleText(c.input.data(), c.input.size(), output.data(), output.size(), &length),
                  TextDecodeStatus::kComplete);
        EXPECT_EQ(std::string(output.data()), c.expected);
        EXPECT_EQ(length, c.expected.size());
    }
}

TEST(DecodeNibbleText, StopsAtTheOutputSize) {
    // Eight bytes of " e" pairs decode to sixteen characters; room for five and the NUL.
    const Bytes input(8, 0x01);
    std::vector<char> output(8, 'Z');
    std::size_t length = 0;
    // Size 6 leaves room for five characters and the NUL. output[6] and output[7] stay 'Z',
    // showing nothing is written past the size.
    EXPECT_EQ(DecodeNibbleText(input.data(), input.size(), output.data(), 6, &length),
              TextDecodeStatus::kOutputFull);
    EXPECT_EQ(std::string(output.data()), " e e ");
    EXPECT_EQ(length, 5U);
    EXPECT_EQ(output[6], 'Z');
    EXPECT_EQ(output[7], 'Z');
}

TEST(DecodeNibbleText, AgreesWithTheBuildersEncoder) {
    std::string text;
    // Every byte value from 1 to 255 is included. NUL is left out because the output is read back
    // as a C string.
    for (int c = 1; c < 256; ++c) text += static_cast<char>(c);
    text += "The Atlas of Rivers, Seas (and Plains); see @ next line. ";
    const Bytes source(text.begin(), text.end());
    const Bytes encoded = lvtools::EncodeNibbleText(source.data(), source.size());
    // Each input byte yields at most two characters, plus one byte for the NUL.
    std::vector<char> output(2 * encoded.size() + 1);
    // A null length pointer is accepted.
    EXPECT_EQ(DecodeNibbleText(encoded.data(), encoded.size(), output.data(), output.size(), nullptr),
              TextDecodeStatus::kComplete);
    EXPECT_EQ(std::string(output.data()), text);
}

TEST(CopyPlainText, CopiesAndBoundsTheOutput) {
    const std::string text = "plain@text";
    const Bytes input(text.begin(), text.end());
    std::vector<char> output(16, 'Z');
    std::size_t length = 0;
    EXPECT_EQ(CopyPlainText(input.data(), input.size(), output.data(), output.size(), &length),
              TextDecodeStatus::kComplete);
    EXPECT_EQ(std::string(output.data()), text);
    EXPECT_EQ(length, text.size());

    // Size 5 holds four characters and the NUL, so the copy reports kOutputFull.
    EXPECT_EQ(CopyPlainText(input.data(), input.size(), output.data(), 5, &length),
              TextDecodeStatus::kOutputFull);
    EXPECT_EQ(std::string(output.data()), "plai");

    // Empty input with room only for the NUL still completes, as an empty string.
    EXPECT_EQ(CopyPlainText(input.data(), 0, output.data(), 1, &length), TextDecodeStatus::kComplete);
    EXPECT_EQ(output[0], '\0');
}

}  // namespace
