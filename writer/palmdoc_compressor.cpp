#include "writer/palmdoc_compressor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kRunOfOne = 0x01;

bool IsEscaped(std::uint8_t byte) {
    return (byte >= 0x01 && byte <= 0x08) || byte >= 0x80;
}

// Finds, for a position p, the longest earlier occurrence of the bytes at p
// inside the back-reference window, and of those the earliest one. The slice
// is read only; matches may run into p and beyond, since the whole slice is
// there to compare against.
//
// Every position q of the slice (with 3 bytes left) joins a forward chain of
// positions whose first three bytes hash alike, oldest first. A query walks
// its chain from the oldest position inside the window towards p, so the
// first candidate to reach a length is the earliest one with that length, and
// a candidate reaching the cap ends the walk: nothing later can be earlier.
// Positions leave a chain once they fall out of the window, so `first` is
// advanced for good. Chains live in a ring of positions; a position is
// evicted from its chain before its slot is reused, which only happens in
// slices longer than the ring.
class MatchFinder {
public:
    explicit MatchFinder(const std::uint8_t* source) : source_(source) {
        std::memset(first_, 0xFF, sizeof first_);
        std::memset(last_, 0xFF, sizeof last_);
    }

    // Makes every position below p a candidate. Needs p + 3 <= n.
    void InsertBelow(std::uint32_t p) {
        while (inserted_ < p) Insert(inserted_++);
    }

    // Longest match for p, 3..cap bytes with cap <= n - 1 - p, at the
    // earliest position x with window <= x < p. Returns the length (0 when
    // none reaches 3) and sets matchPosition.
    std::uint32_t Find(std::uint32_t p, std::uint32_t window, std::uint32_t cap,
                       std::uint32_t& matchPosition) {
        const std::uint32_t h = Hash(p);
        std::uint32_t x = first_[h];
        while (x != kNone && x < window) x = next_[x & kRingMask];
        first_[h] = x;
        if (x == kNone) last_[h] = kNone;

        std::uint32_t best = 0;
        const std::uint8_t* here = source_ + p;
        for (; x != kNone; x = next_[x & kRingMask]) {
            const std::uint8_t* there = source_ + x;
            // Only a candidate that agrees on byte `best` can beat the best.
            if (there[best] != here[best]) continue;
            const std::uint32_t length = MatchLength(there, here, cap);
            if (length > best) {
                best = length;
                matchPosition = x;
                if (best == cap) break;
            }
        }
        return best >= kPalmDocMinMatch ? best : 0;
    }

private:
    static constexpr std::uint32_t kHashBits = 12;
    static constexpr std::uint32_t kHashSize = 1u << kHashBits;
    // More than the window, so a candidate's slot is never reused while it
    // can still be named.
    static constexpr std::uint32_t kRingSize = 4096;
    static constexpr std::uint32_t kRingMask = kRingSize - 1;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static_assert(kRingSize > kPalmDocMaxDistance, "ring must cover the window");

    std::uint32_t Hash(std::uint32_t q) const {
        const std::uint8_t* s = source_ + q;
        const std::uint32_t v =
            std::uint32_t{s[0]} | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void Insert(std::uint32_t q) {
        if (q >= kRingSize) Evict(q - kRingSize);
        const std::uint32_t h = Hash(q);
        next_[q & kRingMask] = kNone;
        if (last_[h] == kNone) {
            first_[h] = q;
        } else {
            next_[last_[h] & kRingMask] = q;
        }
        last_[h] = q;
    }

    // The oldest position of a chain is the only one a reused slot can hold.
    void Evict(std::uint32_t old) {
        const std::uint32_t h = Hash(old);
        if (first_[h] != old) return;
        first_[h] = next_[old & kRingMask];
        if (first_[h] == kNone) last_[h] = kNone;
    }

    static std::uint32_t MatchLength(const std::uint8_t* there, const std::uint8_t* here, std::uint32_t cap) {
        std::uint32_t length = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if (cap >= 8) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, there, 8);
            std::memcpy(&b, here, 8);
            const std::uint64_t diff = a ^ b;
            if (diff != 0) return static_cast<std::uint32_t>(__builtin_ctzll(diff)) / 8;
            length = 8;
        }
#endif
        while (length < cap && there[length] == here[length]) ++length;
        return length;
    }

    const std::uint8_t* source_;
    std::uint32_t inserted_ = 0;
    std::uint32_t first_[kHashSize];
    std::uint32_t last_[kHashSize];
    std::uint32_t next_[kRingSize];
};

}  // namespace

std::int32_t FindFirstMatch(const std::uint8_t* window, std::uint32_t windowLength,
                            const std::uint8_t* pattern, std::uint32_t patternLength) {
    if (windowLength < patternLength) return -1;
    for (std::uint32_t i = 0; i <= windowLength - patternLength; ++i) {
        if (std::memcmp(window + i, pattern, patternLength) == 0) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void EmitLiteral(std::uint8_t* output, std::uint32_t& count, std::uint8_t byte, bool& spaceHeld) {
    if (spaceHeld) {
        spaceHeld = false;
        if (byte >= 0x40 && byte <= 0x7F) {
            output[count++] = static_cast<std::uint8_t>(byte ^ 0x80);
            return;
        }
        // A second space is written, not held: only one space can fold.
        output[count++] = kSpace;
    } else if (byte == kSpace) {
        spaceHeld = true;
        return;
    }
    if (IsEscaped(byte)) output[count++] = kRunOfOne;
    output[count++] = byte;
}

std::uint32_t MergeLiteralRuns(std::uint8_t* block, std::uint32_t length) {
    std::uint32_t read = 0;
    std::uint32_t write = 0;
    while (read < length) {
        const std::uint8_t byte = block[read];
        if (byte >= 0x80 && byte <= 0xBF) {
            block[write++] = block[read++];
            if (read < length) block[write++] = block[read++];
        } else if (byte == kRunOfOne && length - read >= 2) {
            const std::uint32_t countAt = write++;
            std::uint8_t runLength = 0;
            do {
                block[write++] = block[read + 1];
                read += 2;
                ++runLength;
            } while (runLength < kPalmDocMaxRun && length - read >= 2 && block[read] == kRunOfOne);
            block[countAt] = runLength;
        } else {
            block[write++] = block[read++];
        }
    }
    return write;
}

std::uint32_t CompressBlock(const std::uint8_t* source, std::uint8_t* output, std::uint32_t n) {
    if (n == 0) return 0;
    MatchFinder finder(source);
    std::uint32_t count = 0;
    bool spaceHeld = false;
    std::uint32_t p = 0;
    while (p < n) {
        // The slice's last byte is never covered by a back-reference.
        const std::uint32_t cap = std::min(kPalmDocMaxMatch, n - 1 - p);
        std::uint32_t length = 0;
        std::uint32_t x = 0;
        if (cap >= kPalmDocMinMatch) {
            finder.InsertBelow(p);
            const std::uint32_t window = p > kPalmDocMaxDistance ? p - kPalmDocMaxDistance : 0;
            length = finder.Find(p, window, cap, x);
        }
        if (length != 0) {
            if (spaceHeld) {
                output[count++] = kSpace;
                spaceHeld = false;
            }
            const std::uint32_t v = (p - x) * 8 + (length - kPalmDocMinMatch);
            output[count++] = static_cast<std::uint8_t>(0x80 + (v >> 8));
            output[count++] = static_cast<std::uint8_t>(v & 0xFF);
            p += length;
        } else {
            EmitLiteral(output, count, source[p], spaceHeld);
            ++p;
        }
    }
    if (spaceHeld) output[count++] = kSpace;
    return MergeLiteralRuns(output, count);
}
