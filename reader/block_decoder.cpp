/*
 * Implements UnpackBlock, walking the block group by group with in and out as read and write
 * positions; every exit goes through finish, which records the bytes written and why decoding
 * stopped.
 */
#include "reader/block_decoder.h"

#include <algorithm>
#include <cstring>

UnpackResult UnpackBlock(const std::uint8_t* input, std::size_t inputLength, std::size_t inputAvailable,
                         std::uint8_t* output, std::size_t outputCapacity, bool lookAhead) {
    UnpackResult result;
    if (input == nullptr || output == nullptr) return result;
    // Raised to at least inputLength, so the checks below, which use inputAvailable, never allow
    // fewer bytes than the block itself holds.
    inputAvailable = std::max(inputAvailable, inputLength);
    std::size_t in = 0;
    std::size_t out = 0;
    auto finish = [&](UnpackStop stop) {
        result.written = out;
        result.stop = stop;
        return result;
    };

    while (in < inputLength) {
        // Checked only before a flag byte, so look-ahead stops on a group boundary; the last group
        // may add up to eight 17-byte references, 136 bytes.
        if (lookAhead && out > kLookAheadMinimum) return finish(UnpackStop::kLookAheadLimit);
        const std::uint8_t flags = input[in++];
        if (flags == 0) {
            // Eight literals whatever the block's length says; only what is held can be copied.
            const std::size_t count = std::min<std::size_t>(8, inputAvailable - in);
            if (count > outputCapacity - out) return finish(UnpackStop::kOutputFull);
            std::memcpy(output + out, input + in, count);
            in += count;
            out += count;
            if (count < 8) return finish(UnpackStop::kInputEnd);
            continue;
        }
        for (int bit = 7; bit >= 0; --bit) {
            if (in >= inputLength) return finish(UnpackStop::kInputEnd);
            if ((flags >> bit) & 1U) {
                if (inputAvailable - in < 2) return finish(UnpackStop::kInputEnd);
                // Example: bytes 0x3A 0x05 give length 3 + 2 = 5 and distance 0xA05, 2565.
                const std::size_t length = static_cast<std::size_t>(input[in] >> 4) + 2;
                const std::size_t distance =
                    (static_cast<std::size_t>(input[in] & 0x0F) << 8) | input[in + 1];
                // A distance above out would copy from before output[0].
                if (distance == 0 || distance > out) return finish(UnpackStop::kBadDistance);
                if (length > outputCapacity - out) return finish(UnpackStop::kOutputFull);
                in += 2;
                // Byte by byte: a distance below the length repeats the last bytes.
                for (std::size_t k = 0; k < length; ++k, ++out) output[out] = output[out - distance];
            } else {
                // A literal needs one free byte; a full output stops before it.
                if (out == outputCapacity) return finish(UnpackStop::kOutputFull);
                output[out++] = input[in++];
            }
        }
    }
    return finish(UnpackStop::kInputEnd);
}
