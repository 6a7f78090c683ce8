// Decoders of the text encodings of legacy source documents (versions below
// 2000): plain bytes, and the 4-bit text code.
#pragma once

#include <cstddef>
#include <cstdint>

enum class TextDecodeStatus {
    kComplete,    // the whole text was decoded and NUL-terminated
    kOutputFull,  // the text did not fit: output holds its first outputSize - 1 bytes and a NUL
};

// Copies input[0, length) to output and writes a NUL after it. outputSize
// counts the bytes of output, NUL included, and must be at least 1. Never reads
// outside input[0, length) nor writes outside output[0, outputSize).
// outLength (may be null) receives the bytes stored before the NUL.
TextDecodeStatus CopyPlainText(const std::uint8_t* input, std::size_t length, char* output,
                               std::size_t outputSize, std::size_t* outLength);

// Decodes `length` bytes of the 4-bit text code (high half of each byte
// first) into output and writes a NUL after the text. Codes 0-11 are frequent
// characters; 12 takes two operand codes as the high and low half of one byte;
// 13-15 take one operand code that picks from their escape table.
//
// Decoding stops once every input byte has been taken and the current code is
// complete, so the low half of the last byte is read only as an operand of a
// code that began before it. A literal escape (12) in the high half of the
// last byte would need an operand beyond the input: it is dropped, and the
// text ends before it. At most 2 x length - 1 characters result; outputSize
// (NUL included, at least 1) bounds what is stored. Never reads outside
// input[0, length) nor writes outside output[0, outputSize). outLength (may be
// null) receives the bytes stored before the NUL.
TextDecodeStatus DecodeNibbleText(const std::uint8_t* input, std::size_t length, char* output,
                                  std::size_t outputSize, std::size_t* outLength);
