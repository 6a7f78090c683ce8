#include "writer/palmdoc_compressor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint8_t kSpace = 0x20;
constexpr std::uint8_t kRunOfOne = 0x01;

bool IsEscaped(std::uint8_t byte) {
    return (byte >= 0x01 && byte <= 0x08) || byte >= 0x80;
}

std::uint32_t Load4(const std::uint8_t* s) {
    std::uint32_t v;
    std::memcpy(&v, s, 4);
    return v;
}

// The first three of the four bytes Load4 read, whatever the byte order.
std::uint32_t FirstThree(std::uint32_t four) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return four >> 8;
#else
    return four & 0x00FFFFFFu;
#endif
}

// Four times as many buckets as a chunk has positions keeps hash collisions,
// and so wasted candidates, rare; clearing the tables per chunk costs less
// than the collisions would (measured with writer_compress_bench).
constexpr std::uint32_t kBucketBits = 14;
constexpr std::uint32_t kBuckets = 1u << kBucketBits;
// Positions the chains index at once. A chunk serves every query whose
// window lies inside it, so it must hold more than the window.
constexpr std::uint32_t kChunk = 4096;
static_assert(kChunk > kPalmDocMaxDistance + 1, "a chunk must hold a window and its query position");

constexpr std::uint32_t kThreeMultiplier = 2654435761u;
constexpr std::uint32_t kFourMultiplier = 2246822519u;

std::uint32_t BucketOfThree(std::uint32_t four) {
    return (FirstThree(four) * kThreeMultiplier) >> (32 - kBucketBits);
}
std::uint32_t BucketOfFour(std::uint32_t four) {
    return (four * kFourMultiplier) >> (32 - kBucketBits);
}

// Forward chains of the positions of one chunk whose first bytes hash alike,
// oldest first. Entries are positions relative to the chunk base plus one, so
// 0 means "none" and they fit 16 bits.
struct Chains {
    std::uint16_t first[kBuckets];  // oldest position not yet passed by the window
    std::uint16_t next[kChunk];

    void Clear() { std::memset(first, 0, sizeof first); }

    // Called for the chunk's positions from the last to the first, so each
    // position's successor is already at the head.
    void Prepend(std::uint32_t relative, std::uint32_t bucket) {
        next[relative] = first[bucket];
        first[bucket] = static_cast<std::uint16_t>(relative + 1);
    }

    // Oldest relative position (plus one) of the bucket at or after
    // `window`. The window only moves forward, so passed positions leave for
    // good.
    std::uint32_t Oldest(std::uint32_t bucket, std::uint32_t window) {
        std::uint32_t x = first[bucket];
        while (x != 0 && x - 1 < window) x = next[x - 1];
        first[bucket] = static_cast<std::uint16_t>(x);
        return x;
    }

    std::uint32_t Next(std::uint32_t x) const { return next[x - 1]; }
};

std::uint32_t MatchLength(const std::uint8_t* there, const std::uint8_t* here, std::uint32_t cap) {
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

// Finds, for a position p, the longest earlier occurrence of the bytes at p
// inside the back-reference window, and of those the earliest one. Matches
// may run into p and beyond: the whole slice is there to compare against.
//
// Candidates are walked oldest first from the window's start, so the first
// candidate to reach a length is the earliest with that length, and one that
// reaches the cap ends the walk. Two chain sets keep the walks short: a
// match of four bytes or more can only start at a position alike in four
// bytes, so those are searched first, whole; only when none reaches four is
// the three-byte chain asked, and then its first true match is the answer.
//
// The chains cover a chunk of kChunk positions from `base_`; a slice of up to
// kChunk bytes needs one chunk, a longer one gets a new chunk, starting at
// the window, whenever a query runs past the current one.
class MatchFinder {
public:
    MatchFinder(const std::uint8_t* source, std::uint32_t n) : source_(source), n_(n) {}

    // Longest match for p, 3..cap bytes with 3 <= cap <= n - 1 - p, at the
    // earliest position x with window <= x < p. Returns the length (0 when
    // none reaches 3) and sets matchPosition.
    std::uint32_t Find(std::uint32_t p, std::uint32_t window, std::uint32_t cap,
                       std::uint32_t& matchPosition) {
        if (!built_ || p > base_ + kChunk) Build(window);
        const std::uint8_t* here = source_ + p;
        const std::uint8_t* base = source_ + base_;
        const std::uint32_t from = window - base_;
        const std::uint32_t below = p - base_;  // candidates lie below p
        const std::uint32_t four = Load4(here);
        if (cap >= 4) {
            std::uint32_t best = 0;
            for (std::uint32_t x = byFour_.Oldest(BucketOfFour(four), from); x != 0 && x <= below;
                 x = byFour_.Next(x)) {
                const std::uint8_t* there = base + (x - 1);
                // Only a candidate that agrees on byte `best` can beat the best.
                if (there[best] != here[best]) continue;
                const std::uint32_t length = MatchLength(there, here, cap);
                if (length > best) {
                    best = length;
                    matchPosition = base_ + x - 1;
                    if (best == cap) break;
                }
            }
            if (best >= 4) return best;
        }
        for (std::uint32_t x = byThree_.Oldest(BucketOfThree(four), from); x != 0 && x <= below;
             x = byThree_.Next(x)) {
            const std::uint8_t* there = base + (x - 1);
            if (there[0] == here[0] && there[1] == here[1] && there[2] == here[2]) {
                matchPosition = base_ + x - 1;
                return 3;
            }
        }
        return 0;
    }

private:
    // Indexes the positions [base, base + kChunk) that have four bytes left.
    void Build(std::uint32_t base) {
        built_ = true;
        base_ = base;
        byThree_.Clear();
        byFour_.Clear();
        const std::uint32_t end = std::min(n_ - 3, base + kChunk);
        for (std::uint32_t q = end; q-- > base;) {
            const std::uint32_t four = Load4(source_ + q);
            byThree_.Prepend(q - base, BucketOfThree(four));
            byFour_.Prepend(q - base, BucketOfFour(four));
        }
    }

    const std::uint8_t* source_;
    std::uint32_t n_;
    std::uint32_t base_ = 0;
    bool built_ = false;
    Chains byThree_;  // positions alike in their first 3 bytes (by hash)
    Chains byFour_;   // ... in their first 4 bytes
};

inline void EmitLiteralByte(std::uint8_t* output, std::uint32_t& count, std::uint8_t byte, bool& spaceHeld) {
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

// The first pass: chooses every token, writing each escaped byte as a run of
// one. Returns the bytes written, at most 2n, and in firstRun the offset of the
// first run of one (the bytes written when there is none): the run merge can
// start there, and plain text needs none.
std::uint32_t ChooseTokens(const std::uint8_t* source, std::uint8_t* output, std::uint32_t n,
                           std::uint32_t& firstRun) {
    MatchFinder finder(source, n);
    std::uint32_t count = 0;
    bool runWritten = false;
    bool spaceHeld = false;
    std::uint32_t p = 0;
    while (p < n) {
        // The slice's last byte is never covered by a back-reference.
        const std::uint32_t cap = std::min(kPalmDocMaxMatch, n - 1 - p);
        std::uint32_t length = 0;
        std::uint32_t x = 0;
        if (cap >= kPalmDocMinMatch) {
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
            EmitLiteralByte(output, count, source[p], spaceHeld);
            if (!runWritten && IsEscaped(source[p])) {
                // An escaped byte always ends its output with (0x01, byte).
                runWritten = true;
                firstRun = count - 2;
            }
            ++p;
        }
    }
    if (spaceHeld) output[count++] = kSpace;
    if (!runWritten) firstRun = count;
    return count;
}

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
    EmitLiteralByte(output, count, byte, spaceHeld);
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
    std::uint32_t firstRun = 0;
    const std::uint32_t count = ChooseTokens(source, output, n, firstRun);
    return firstRun + MergeLiteralRuns(output + firstRun, count - firstRun);
}
