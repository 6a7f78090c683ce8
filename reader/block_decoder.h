// Decoder of the flag-byte block compression used by both streams of a
// current-layout source document.
//
// A block is a sequence of groups: one flag byte, then up to eight items,
// bit 7 of the flag describing the first. A clear bit is one literal byte; a
// set bit is a two-byte back-reference (high 4 bits of the first byte: length
// - 2; low 4 bits and the second byte: distance 1..4,095). A flag byte of 0 is
// followed by exactly eight literal bytes, even where they lie past the
// block's own length.
#pragma once

#include <cstddef>
#include <cstdint>

// Why UnpackBlock stopped.
enum class UnpackStop {
    kInputEnd,        // every item of the block was decoded
    kLookAheadLimit,  // look-ahead mode: a group boundary after kLookAheadMinimum output bytes
    kBadDistance,     // a back-reference of distance 0 or reaching before the first output byte
    kOutputFull,      // the next item does not fit in the output
};

struct UnpackResult {
    std::size_t written = 0;  // bytes stored at output[0, written)
    UnpackStop stop = UnpackStop::kInputEnd;
};

// Look-ahead mode stops at the first group boundary after this many output
// bytes; a group adds at most 136 bytes, so look-ahead output stays within
// kLookAheadMinimum + 136.
constexpr std::size_t kLookAheadMinimum = 2000;
constexpr std::size_t kLookAheadMaximum = kLookAheadMinimum + 136;

// Decodes the block input[0, inputLength) into output[0, outputCapacity).
//
// inputAvailable (>= inputLength) counts the bytes the caller actually holds
// from `input` on: a zero flag byte's eight literals and the second byte of a
// back-reference may lie past inputLength but are only taken from
// input[0, inputAvailable); where they are not there, decoding ends after the
// bytes that are (kInputEnd). In look-ahead mode decoding also ends at the
// first group boundary after kLookAheadMinimum output bytes.
//
// Malformed blocks end decoding before the offending item: a back-reference of
// distance 0 or one reaching before output[0] (kBadDistance), an item that
// would write past outputCapacity (kOutputFull). Never reads outside
// input[0, inputAvailable) nor writes outside output[0, outputCapacity).
UnpackResult UnpackBlock(const std::uint8_t* input, std::size_t inputLength, std::size_t inputAvailable,
                         std::uint8_t* output, std::size_t outputCapacity, bool lookAhead);
