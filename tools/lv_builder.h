// Builds Lorevault source documents (".lv") in memory, in the current layout
// (versions 2000 and 2001: compressed entry and continuation blocks behind an
// entry index) or the legacy layout (versions below 2000: per-entry records
// with a plain or 4-bit text code). Used by the mklv and mkcorpus commands,
// by tests that need documents with exact properties, and by benchmarks.
//
// Nothing here reads a document back except DecodeFlagBlock, which exists so
// that tests can verify the block encoder without depending on the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lvtools {

constexpr std::uint32_t kLvKindPrimary = 0x10004297;
constexpr std::uint32_t kLvKindAlternate = 0x100016D2;

// The reader decodes the next entry block in look-ahead mode and stops at
// the first group boundary after this many output bytes, so an entry head
// may reach at most this far into the next block.
constexpr std::size_t kLookAheadGuaranteed = 2000;

// One entry: subject and text are 8-bit byte strings; any byte except NUL.
struct LvEntry {
    std::string subject;
    std::string text;
};

enum class LvLayout { kCurrent, kLegacy };

// How blocks of the current layout are compressed.
enum class LvBlockEncoding {
    kCompressed,  // greedy LZ: literals and back-references
    kLiteral,     // flag byte 0 and eight literals per group (partial last group: flag 0x01)
};

struct LvSection {
    std::uint32_t word = 0;
    std::uint32_t format = 1;  // the reader accepts only 1; other values build documents it refuses
    std::string body;
};

struct LvBuildOptions {
    LvLayout layout = LvLayout::kCurrent;
    // 2000/2001 for the current layout; below 2000 for the legacy layout, where
    // version mod 10 picks the text code: 1 plain, 2 and 3 the 4-bit code; any
    // other remainder stores the texts plain (the reader refuses their texts).
    std::uint32_t version = 2000;
    std::uint32_t kind = kLvKindPrimary;
    std::uint32_t headerWord0 = 0;
    std::uint32_t headerWord1 = 0;
    std::uint32_t headerWord3 = 0;

    // Current layout only.
    std::uint32_t sorted = 0;
    std::vector<LvSection> sections;
    std::uint32_t entryBlockSize = 4096;  // N, bytes of entry stream per block, at least 1
    std::uint32_t contBlockSize = 4096;   // M, bytes of continuation stream per block, at least 1
    LvBlockEncoding encoding = LvBlockEncoding::kCompressed;
    // A text of more than continuationThreshold bytes keeps at most textHeadBytes
    // bytes in its entry head and continues in the continuation stream. Texts
    // are also split, whatever their length, when the head would not end within
    // the look-ahead of the next block.
    std::size_t continuationThreshold = 1024;
    std::size_t textHeadBytes = 256;
    // Low seven bits ORed into every entry head's prefix byte (the reader ignores them).
    std::uint8_t prefixLowBits = 0;
    // Optional, per entry: NUL filler bytes placed in the entry stream before
    // the entry's head, to put heads at chosen stream positions. Shorter than
    // the entry list (or empty) means no filler for the remaining entries.
    std::vector<std::uint32_t> gapBefore;
    // Bytes (0xEE) appended after the last block. The reader's look-ahead reads
    // a fixed 5,000 bytes after each entry block; tests choose whether they exist.
    std::uint32_t trailingPadding = 0;

    // Legacy layout only.
    std::uint32_t legacyReserved = 0;
};

// Where things landed in a current-layout document; filled by BuildLvDocument
// when asked for. File offsets are from the start of the image.
struct LvLayoutInfo {
    std::uint32_t indexOffset = 0;            // P
    std::uint32_t entrySectionOffset = 0;     // Q
    std::uint32_t contSectionOffset = 0;      // R
    std::vector<std::uint32_t> entryOffsets;  // per entry: head offset in the entry stream
    // Per entry: continuation pointer, or -1 when the head has no pointer.
    std::vector<std::int64_t> contPointers;
    std::vector<std::size_t> textHeadLengths;  // per entry: bytes of text kept in the head
    std::vector<std::uint8_t> entryStream;     // uncompressed entry stream
    std::vector<std::uint8_t> contStream;      // uncompressed continuation stream
    // Per block: offset (from the first block's start) and compressed length, as in the tables.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entryBlocks;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> contBlocks;
    // Legacy layout: per entry, file offsets of the entry record and the text record.
    std::vector<std::uint32_t> legacyEntryRecords;
    std::vector<std::uint32_t> legacyTextRecords;
};

// Builds the whole document into `image` (replaced). Returns true on success;
// on failure returns false, leaves `image` empty and puts a one-line reason
// into `error` (a NUL inside a subject or text, an entry head that cannot end
// within the look-ahead of the next block even at a block start, a block size
// of 0, a version that does not match the layout, a document of 2 GiB or more).
// `info` may be null.
bool BuildLvDocument(const std::vector<LvEntry>& entries, const LvBuildOptions& options,
                     std::vector<std::uint8_t>& image, std::string& error, LvLayoutInfo* info = nullptr);

// Writes `image` to `path` (created or truncated). Returns false and sets
// `error` when the file cannot be written in full.
bool WriteImageToFile(const std::vector<std::uint8_t>& image, const std::string& path, std::string& error);

// BuildLvDocument followed by WriteImageToFile.
bool WriteLvFile(const std::vector<LvEntry>& entries, const LvBuildOptions& options, const std::string& path,
                 std::string& error);

// Compresses `size` bytes at `source` into one self-contained block in the
// flag-byte format (groups of a flag byte, bit 7 first, and up to eight items:
// a literal byte, or a two-byte back-reference of length 2..17 and distance
// 1..4,095 that never reaches before the block's first byte). Appends to
// `out`. A partial last group never has a zero flag byte (a zero flag always
// yields eight bytes). Reads only source[0, size).
void EncodeFlagBlock(const std::uint8_t* source, std::size_t size, LvBlockEncoding encoding,
                     std::vector<std::uint8_t>& out);

// Decodes one block (for checks): returns false when the block is malformed
// (a back-reference before the first output byte, distance 0, a zero flag
// byte with fewer than eight bytes left, or more than `maxOutput` bytes of
// output). Never reads outside [input, input + size).
bool DecodeFlagBlock(const std::uint8_t* input, std::size_t size, std::size_t maxOutput,
                     std::vector<std::uint8_t>& out);

// Encodes `size` bytes with the 4-bit text code: frequent characters as one
// code, letters and six punctuation marks through the three escape tables,
// every other byte as the literal escape 12 with two operand codes. Codes are
// packed high half first. The decoder never decodes a code that begins in the
// low half of the last byte: an odd count ends with a 0 filler there, and a
// last character whose one-code form would begin there is written as a
// literal instead. Returns the encoded bytes.
std::vector<std::uint8_t> EncodeNibbleText(const std::uint8_t* source, std::size_t size);

}  // namespace lvtools
