// The handheld database layout in numbers: the constants that the pipeline,
// the file writer and the decoder must agree on, and the grouping rule that
// puts blocks into data records. Standard library only, so the decoder can
// use it without the engine.
#pragma once

#include <cstdint>

// Bytes of unpacked text per block, and so the most one block expands to; the
// header record announces it to the handheld. Every slice but the last has
// exactly this size, which is what lets a locator name a stream position.
constexpr std::uint32_t kLVDSliceSize = 4095;

// A block joins the data record being filled while record fill + its length
// stays below this; so a data record, length words included, never exceeds
// kLVDMaxDataRecordSize.
constexpr std::uint32_t kLVDRecordFillLimit = 61439;
constexpr std::uint32_t kLVDMaxDataRecordSize = 61440;

// Every block is stored behind a 16-bit big-endian length word; bit 15 marks
// the last block of a data record.
constexpr std::uint32_t kLVDLengthWordSize = 2;
constexpr std::uint16_t kLVDLastBlockFlag = 0x8000;
constexpr std::uint16_t kLVDBlockLengthMask = 0x7FFF;

// First-character table: one byte per entry, 61,439 of them per record.
constexpr std::uint32_t kLVDFirstCharsPerRecord = 61439;
// Locators: 4 bytes per entry, 15,359 of them (61,436 bytes) per record.
constexpr std::uint32_t kLVDLocatorSize = 4;
constexpr std::uint32_t kLVDLocatorsPerRecord = 15359;

// A locator's first word holds the data record number in 9 bits and the block
// index in 7: (record << 7) | block.
constexpr std::uint32_t kLVDBlockBits = 7;
constexpr std::uint32_t kLVDMaxDataRecords = 512;
constexpr std::uint32_t kLVDMaxBlocksPerRecord = 128;

// PDB framing.
constexpr std::uint32_t kPdbHeaderSize = 78;
constexpr std::uint32_t kPdbRecordEntrySize = 8;
// After the record list: 0x99 0x99 where PDB files commonly hold two zeros.
constexpr std::uint32_t kPdbGapSize = 2;
constexpr std::uint8_t kPdbGapByte = 0x99;
constexpr std::uint32_t kLVDHeaderRecordSize = 402;

// Fixed values of the header record the handheld checks.
constexpr std::uint16_t kLVDRecordVersion = 7;
constexpr std::uint16_t kLVDLayoutKind = 2;

// Palm time counts seconds from 1904-01-01 00:00 UTC, Unix time from 1970.
constexpr std::uint32_t kPalmEpochOffset = 2082844800u;

// Number of first-character records for n entries (0 for none).
constexpr std::uint32_t LVDFirstCharRecordCount(std::uint32_t n) {
    return n / kLVDFirstCharsPerRecord + (n % kLVDFirstCharsPerRecord != 0 ? 1u : 0u);
}

// Number of locator records for n entries (0 for none).
constexpr std::uint32_t LVDLocatorRecordCount(std::uint32_t n) {
    return n / kLVDLocatorsPerRecord + (n % kLVDLocatorsPerRecord != 0 ? 1u : 0u);
}

// The grouping rule: true when a block of `length` compressed bytes cannot
// join a data record already holding `fill` bytes (length words counted) and
// must open the next one.
constexpr bool LVDBlockOpensDataRecord(std::uint32_t fill, std::uint32_t length) {
    return fill + length >= kLVDRecordFillLimit;
}

// Bytes a block occupies in its data record.
constexpr std::uint32_t LVDStoredBlockSize(std::uint32_t length) {
    return length + kLVDLengthWordSize;
}

// A locator's first word.
constexpr std::uint32_t LVDRecordAndBlock(std::uint32_t record, std::uint32_t block) {
    return (record << kLVDBlockBits) | block;
}
