// PalmDoc block compressor: one slice of the unpacked stream in, one block of
// PalmDoc tokens out. Every choice the token set leaves open (which earlier
// occurrence a back-reference names, its length, when a space is folded into
// the next byte, how escaped bytes are grouped into literal runs) is fixed, so
// a slice always compresses to the same bytes.
//
// Token set, by first byte:
//   0x00, 0x09-0x7F   the byte itself
//   0x01-0x08 (k)     literal run: the next k bytes unchanged
//   0x80-0xBF         back-reference, 2 bytes: distance 1..2047 in bits 13-3,
//                     length - 3 (0..7) in bits 2-0
//   0xC0-0xFF         a space followed by (byte ^ 0x80)
#pragma once

#include <cstdint>

// Farthest a back-reference may look back, and its length bounds.
constexpr std::uint32_t kPalmDocMaxDistance = 2047;
constexpr std::uint32_t kPalmDocMinMatch = 3;
constexpr std::uint32_t kPalmDocMaxMatch = 10;
// Longest literal run one token can carry.
constexpr std::uint32_t kPalmDocMaxRun = 8;

// Output bytes CompressBlock may need for a slice of n bytes: every byte
// escaped costs two. A finished block can be longer than its slice.
constexpr std::uint32_t PalmDocOutputBound(std::uint32_t n) {
    return 2 * n;
}

// Compresses the n bytes at `source` into `output`, which must hold at least
// PalmDocOutputBound(n) bytes. Returns the block length in bytes: 0 when n is
// 0, at least 1 otherwise. The block depends on the n slice bytes alone and
// never refers outside them; any standard PalmDoc decoder expands it back to
// the slice. Reads only source[0..n) and writes only output[0..2n); allocates
// nothing. Any n works, though PalmDoc readers expect slices of at most 4,096
// bytes.
std::uint32_t CompressBlock(const std::uint8_t* source, std::uint8_t* output, std::uint32_t n);

// Lowest position i, 0 <= i <= windowLength - patternLength, at which the
// patternLength bytes of `window` from i equal `pattern`; -1 when there is
// none (always when windowLength < patternLength). Reads only inside both.
std::int32_t FindFirstMatch(const std::uint8_t* window, std::uint32_t windowLength,
                            const std::uint8_t* pattern, std::uint32_t patternLength);

// Writes one slice byte that no back-reference covers at output[count],
// advancing count by the bytes written (0 to 3) and updating spaceHeld:
// a space is held back so it can fold with a following 0x40-0x7F byte; an
// escaped byte (0x01-0x08, 0x80-0xFF) becomes a run of one (0x01, byte),
// which MergeLiteralRuns later joins with its neighbours.
void EmitLiteral(std::uint8_t* output, std::uint32_t& count, std::uint8_t byte, bool& spaceHeld);

// Joins adjacent runs of one escaped byte (0x01, byte) into runs of up to
// eight, in place over `length` bytes of first-pass tokens. Returns the new
// length, never more than `length`; touches only block[0..length).
std::uint32_t MergeLiteralRuns(std::uint8_t* block, std::uint32_t length);
