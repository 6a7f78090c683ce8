/*
 * Turns stored legacy text bytes into NUL-terminated strings, either by a bounded copy or by
 * expanding a 4-bit code. NibbleSource hands out the codes half a byte at a time and counts the
 * bytes taken, and DecodeNibbleText uses that count to tell when the input is spent. Both decoders
 * clear outLength first and report kOutputFull when the buffer cuts the text.
 */
#include "reader/legacy_text.h"

#include <cstring>

namespace {

// Characters for codes 0 to 11, indexed by the code itself; code 5 gives 'n'.
constexpr char kFrequent[12] = {' ', 'e', 'o', 'a', 't', 'n', 'i', 'r', 's', 'l', 'h', '.'};
// Tables for codes 13, 14 and 15; the operand code after them is 0 to 15, so it always indexes one
// of the 16 entries.
constexpr char kEscape13[16] = {'b', 'c', 'd', 'f', 'g', 'j', 'k', 'm',
                                'p', 'q', 'u', 'v', 'w', 'x', 'y', 'z'};
constexpr char kEscape14[16] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                                'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'};
constexpr char kEscape15[16] = {'Q', 'R', 'S', 'T', 'U', 'V',  'W', 'X',
                                'Y', 'Z', ',', ';', '@', '\'', '(', ')'};

// The code sequence of the input: high half of each byte, then its low half.
class NibbleSource {
public:
    NibbleSource(const std::uint8_t* input, std::size_t length) : iInput(input), iLength(length) {}

    // Input bytes taken so far (a byte counts once its high half is used).
    std::size_t Taken() const { return iTaken; }

    // Yields the next 4-bit code. A pending low half is served before a new byte is taken, and
    // false comes only when no half remains; byte 0x3C gives 3, then 12.
    bool Next(unsigned& code) {
        if (iLowPending) {
            iLowPending = false;
            code = iLow;
            return true;
        }
        if (iTaken >= iLength) return false;
        const std::uint8_t byte = iInput[iTaken++];
        code = static_cast<unsigned>(byte >> 4);
        iLow = static_cast<unsigned>(byte & 0x0F);
        iLowPending = true;
        return true;
    }

private:
    const std::uint8_t* iInput;
    std::size_t iLength;
    std::size_t iTaken = 0;
    unsigned iLow = 0;
    bool iLowPending = false;
};

}  // namespace

TextDecodeStatus CopyPlainText(const std::uint8_t* input, std::size_t length, char* output,
                               std::size_t outputSize, std::size_t* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if (output == nullptr || outputSize == 0) return TextDecodeStatus::kOutputFull;
    TextDecodeStatus status = TextDecodeStatus::kComplete;
    std::size_t count = length;
    // outputSize - 1 leaves room for the NUL; with outputSize 1 nothing is copied and only the NUL
    // is written.
    if (count > outputSize - 1) {
        count = outputSize - 1;
        status = TextDecodeStatus::kOutputFull;
    }
    if (count > 0) std::memcpy(output, input, count);
    output[count] = '\0';
    if (outLength != nullptr) *outLength = count;
    return status;
}

TextDecodeStatus DecodeNibbleText(const std::uint8_t* input, std::size_t length, char* output,
                                  std::size_t outputSize, std::size_t* outLength) {
    if (outLength != nullptr) *outLength = 0;
    if (output == nullptr || outputSize == 0) return TextDecodeStatus::kOutputFull;
    NibbleSource codes(input, length);
    std::size_t out = 0;
    TextDecodeStatus status = TextDecodeStatus::kComplete;
    unsigned code = 0;
    // Next counts a byte as taken when it yields the byte's high half, so Taken() reaches length
    // right after the last byte's high half and ends the loop before that byte's low half can
    // start a code.
    while (codes.Taken() < length && codes.Next(code)) {
        char c = 0;
        unsigned first = 0;
        unsigned second = 0;
        if (code < 12) {
            c = kFrequent[code];
        } else if (code == 12) {
            // A literal whose operands run out is dropped, and the text ends with status still
            // kComplete.
            if (!codes.Next(first) || !codes.Next(second)) break;
            c = static_cast<char>((first << 4) | second);
        } else {
            if (!codes.Next(first)) break;
            c = code == 13 ? kEscape13[first] : code == 14 ? kEscape14[first] : kEscape15[first];
        }
        // Checked only once the character is complete, so an escape cut short by the end of the
        // input never reports a full buffer.
        if (out == outputSize - 1) {
            status = TextDecodeStatus::kOutputFull;
            break;
        }
        output[out++] = c;
    }
    output[out] = '\0';
    if (outLength != nullptr) *outLength = out;
    return status;
}
