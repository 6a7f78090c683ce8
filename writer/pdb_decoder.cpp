// Reads a database back byte by byte, trusting nothing in it: every offset,
// count and length is checked against the bytes that remain before it is
// used, and every check failure is reported as the first problem found.
#include "writer/pdb_decoder.h"

#include <cstdio>
#include <string>

#include "writer/pdb_layout.h"

// Expands one compressed block into `output`, which it clears first, and returns false on the
// first token that is cut off, names bytes before the start of the output, or would push the
// output past `limit` bytes. Every append is checked against the room left, so the output never
// exceeds `limit`. An empty block gives an empty output and true.
bool ExpandPalmDocBlock(const std::uint8_t* input, std::size_t length, std::size_t limit,
                        std::vector<std::uint8_t>& output) {
    output.clear();
    if (input == nullptr && length > 0) return false;
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t token = input[i++];
        if (token >= 0x01 && token <= 0x08) {
            const std::size_t run = token;
            // Both sides are subtractions from values known to be larger, so neither can wrap: i
            // <= length holds here, and output.size() <= limit holds after every checked append.
            if (run > length - i || run > limit - output.size()) return false;
            output.insert(output.end(), input + i, input + i + run);
            i += run;
        } else if (token >= 0xC0) {
            if (2 > limit - output.size()) return false;
            output.push_back(0x20);
            output.push_back(static_cast<std::uint8_t>(token ^ 0x80));
        } else if (token >= 0x80) {
            // A back-reference token needs a second byte; a block ending on its first byte is
            // rejected.
            if (i >= length) return false;
            // The mask keeps the 14 value bits. For the pair 0x80 0x1A the value is 0x001A:
            // distance 3 and count 2 + 3 = 5.
            const std::uint32_t value = (static_cast<std::uint32_t>(token) << 8 | input[i++]) & 0x3FFF;
            const std::size_t distance = value >> 3;
            const std::size_t count = (value & 7) + 3;
            // A distance of 0, or one reaching before the first output byte, names no earlier
            // byte.
            if (distance == 0 || distance > output.size() || count > limit - output.size()) {
                return false;
            }
            // Byte by byte: a copy may overlap the bytes it produces.
            for (std::size_t k = 0; k < count; ++k) {
                output.push_back(output[output.size() - distance]);
            }
        } else {
            // 0x00 and 0x09-0x7F stand for themselves.
            if (1 > limit - output.size()) return false;
            output.push_back(token);
        }
    }
    return true;
}

namespace {

// Big-endian reads from a byte view; callers check the range first.
std::uint16_t Read16(const std::vector<std::uint8_t>& image, std::size_t at) {
    // The high byte comes first, so bytes 0x01 0x02 read as 0x0102.
    return static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
}

std::uint32_t Read32(const std::vector<std::uint8_t>& image, std::size_t at) {
    // The high word is read first, so bytes 00 00 01 02 read as 0x102.
    return static_cast<std::uint32_t>(Read16(image, at)) << 16 | Read16(image, at + 2);
}

// Formats up to three numbers into a 200-byte buffer; snprintf cuts a longer message instead of
// overrunning it. Every argument is widened to unsigned long long, so formats use %llu or %llX.
std::string Printf(const char* format, unsigned long long a, unsigned long long b = 0,
                   unsigned long long c = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Takes the four bytes as they are, NULs included, so a type with a NUL never compares equal to a
// four-letter code.
std::string Fourcc(const std::vector<std::uint8_t>& image, std::size_t at) {
    return std::string(reinterpret_cast<const char*>(image.data() + at), 4);
}

// Stores the message in the caller's error string and returns false, so `return fail(...)` records
// the problem and ends the check in one step.
struct Fail {
    std::string& error;
    bool operator()(std::string message) const {
        error = std::move(message);
        return false;
    }
};

}  // namespace

bool DecodeLVDDatabase(const std::vector<std::uint8_t>& image, DecodedDatabase& database,
                       std::string& error) {
    // Both outputs are reset first, so after a failure `database` holds only the fields read
    // before the check that failed.
    database = DecodedDatabase{};
    error.clear();
    const Fail fail{error};
    const std::size_t size = image.size();

    // Database header.
    if (size < kPdbHeaderSize) {
        return fail(Printf("file of %llu bytes is shorter than the 78-byte database header", size));
    }
    std::size_t nameLength = 0;
    while (nameLength < 32 && image[nameLength] != 0) ++nameLength;
    if (nameLength == 32) return fail("database name is not NUL-terminated within 32 bytes");
    database.name.assign(reinterpret_cast<const char*>(image.data()), nameLength);
    database.attributes = Read16(image, 32);
    database.version = Read16(image, 34);
    database.creationDate = Read32(image, 36);
    database.modificationDate = Read32(image, 40);
    database.type = Fourcc(image, 60);
    database.creator = Fourcc(image, 64);
    if (database.type != "LeVu") return fail("database type is '" + database.type + "', not 'LeVu'");
    if (database.creator != "LVDB") {
        return fail("database creator is '" + database.creator + "', not 'LVDB'");
    }
    // In the database header, offsets 52 and 56 are the application-info and sort-info offsets;
    // this layout uses neither.
    if (Read32(image, 52) != 0 || Read32(image, 56) != 0) {
        return fail("database header names an application or sort info block");
    }
    if (Read32(image, 72) != 0) return fail("database header chains a second record list");
    // The record count is a 16-bit word, so listEnd below cannot overflow a size_t.
    const std::uint32_t recordCount = Read16(image, 76);
    database.recordCount = static_cast<std::uint16_t>(recordCount);
    if (recordCount == 0) return fail("database has no records; the header record is missing");

    // Record list and the marker bytes behind it.
    const std::size_t listEnd = kPdbHeaderSize + std::size_t{kPdbRecordEntrySize} * recordCount;
    // The list has to fit in the file together with the gap bytes behind it, because those bytes
    // are read next.
    if (listEnd + kPdbGapSize > size) {
        return fail(
            Printf("record list of %llu records runs past the end of the %llu-byte file", recordCount, size));
    }
    if (image[listEnd] != kPdbGapByte || image[listEnd + 1] != kPdbGapByte) {
        return fail(Printf("bytes after the record list are 0x%02llX 0x%02llX, not 0x99 0x99", image[listEnd],
                           image[listEnd + 1]));
    }
    // One extra slot is filled below with the file size, so recordSize also works for the last
    // record.
    std::vector<std::uint32_t> offsets(recordCount + 1);
    for (std::uint32_t r = 0; r < recordCount; ++r) {
        const std::size_t entry = kPdbHeaderSize + std::size_t{kPdbRecordEntrySize} * r;
        offsets[r] = Read32(image, entry);
        // Each entry is a 32-bit offset, two attribute bytes and a 16-bit word; all but the offset
        // must be zero.
        if (image[entry + 4] != 0 || image[entry + 5] != 0 || Read16(image, entry + 6) != 0) {
            return fail(Printf("record %llu has attributes or a unique ID set", r));
        }
        if (offsets[r] > size) {
            return fail(Printf("record %llu starts at %llu, past the end of the %llu-byte file", r,
                               offsets[r], size));
        }
        // Offsets must rise strictly, so every record holds at least one byte and recordSize never
        // wraps.
        if (r > 0 && offsets[r] <= offsets[r - 1]) {
            return fail(Printf("record %llu starts at %llu, not after record %llu", r, offsets[r], r - 1));
        }
    }
    offsets[recordCount] = static_cast<std::uint32_t>(size);
    if (offsets[0] != listEnd + kPdbGapSize) {
        return fail(Printf("header record starts at %llu, not right after the record list at %llu",
                           offsets[0], listEnd + kPdbGapSize));
    }
    // Refuses a file whose size would not fit the 32-bit end offset stored above. This check runs
    // before recordSize first reads that offset.
    if (size > 0xFFFFFFFFull) return fail("file is larger than 32-bit record offsets can address");
    auto recordSize = [&offsets](std::uint32_t r) { return offsets[r + 1] - offsets[r]; };

    // Header record.
    if (recordSize(0) != kLVDHeaderRecordSize) {
        return fail(Printf("header record holds %llu bytes, not 402", recordSize(0)));
    }
    // Offset of the header record; its fields below are read relative to it.
    const std::size_t h = offsets[0];
    struct Field {
        std::size_t at;
        std::uint32_t expected;
        const char* what;
    };
    // The checked words sit at offsets 0, 2, 8, 10, 12 and 14. The 32-bit entry count at offset 4
    // and the sorted flag at 16 vary, and are read after the loop.
    const Field fixed[] = {{0, kLVDRecordVersion, "version"},   {2, 0, "word at offset 2"},
                           {8, kLVDSliceSize, "slice size"},    {10, kLVDMaxDataRecordSize, "record size"},
                           {12, kLVDLayoutKind, "layout kind"}, {14, 0, "word at offset 14"}};
    for (const Field& field : fixed) {
        const std::uint32_t value = Read16(image, h + field.at);
        if (value != field.expected) {
            return fail(std::string("header record ") + field.what +
                        Printf(" is %llu, not %llu", value, field.expected));
        }
    }
    const std::uint32_t n = Read32(image, h + 4);
    database.entryCount = n;
    database.sorted = Read16(image, h + 16);

    // Record kinds and their sizes.
    const std::uint64_t firstCharRecords = LVDFirstCharRecordCount(n);
    // The sums are in 64 bits, so a huge entry count cannot wrap them below recordCount.
    const std::uint64_t locatorRecords = LVDLocatorRecordCount(n);
    if (1 + firstCharRecords + locatorRecords > recordCount) {
        return fail(Printf("%llu entries need %llu records before the data, the database has %llu", n,
                           1 + firstCharRecords + locatorRecords, recordCount));
    }
    // The cast cannot lose bits, because the check above bounds the sum by the 16-bit record
    // count.
    const std::uint32_t firstData = static_cast<std::uint32_t>(1 + firstCharRecords + locatorRecords);
    const std::uint32_t dataRecords = recordCount - firstData;
    database.dataRecordCount = dataRecords;
    // Entries and data records are either both absent or both present.
    if ((n == 0) != (dataRecords == 0)) {
        return fail(Printf("%llu entries but %llu data records", n, dataRecords));
    }
    // Each first-character record holds one byte per entry and is full except the last. With n =
    // kLVDFirstCharsPerRecord + 5, record 1 must hold kLVDFirstCharsPerRecord bytes and record 2
    // must hold 5.
    for (std::uint32_t r = 1, left = n; r < 1 + firstCharRecords; ++r) {
        const std::uint32_t expected = left < kLVDFirstCharsPerRecord ? left : kLVDFirstCharsPerRecord;
        if (recordSize(r) != expected) {
            return fail(
                Printf("first-character record %llu holds %llu bytes, not %llu", r, recordSize(r), expected));
        }
        left -= expected;
    }
    // Locator records follow the same split, with kLVDLocatorSize bytes for each entry.
    for (std::uint32_t r = static_cast<std::uint32_t>(1 + firstCharRecords), left = n; r < firstData; ++r) {
        const std::uint32_t entries = left < kLVDLocatorsPerRecord ? left : kLVDLocatorsPerRecord;
        if (recordSize(r) != entries * kLVDLocatorSize) {
            return fail(Printf("locator record %llu holds %llu bytes, not %llu", r, recordSize(r),
                               entries * kLVDLocatorSize));
        }
        left -= entries;
    }

    // Data records: blocks behind length words, the last of each flagged, grouped
    // by the fill rule; every block expands to a full slice but the very last.
    std::vector<std::uint8_t> stream;
    // The extra slot closes the last range, so data record d owns the global blocks
    // [firstBlockOfRecord[d], firstBlockOfRecord[d + 1]).
    std::vector<std::uint32_t> firstBlockOfRecord(dataRecords + 1, 0);
    std::vector<std::uint8_t> slice;
    std::uint32_t blocks = 0;
    std::uint32_t previousFill = 0;
    bool shortSliceSeen = false;
    for (std::uint32_t d = 0; d < dataRecords; ++d) {
        const std::uint32_t r = firstData + d;
        const std::size_t end = offsets[r + 1];
        if (recordSize(r) > kLVDMaxDataRecordSize) {
            return fail(Printf("data record %llu holds %llu bytes, more than 61440", d, recordSize(r)));
        }
        firstBlockOfRecord[d] = blocks;
        std::size_t at = offsets[r];
        std::uint32_t fill = 0;
        std::uint32_t indexInRecord = 0;
        bool last = false;
        // Blocks are read until one carries the last-block flag; a record whose bytes end before
        // such a block fails on its next length word.
        while (!last) {
            if (end - at < kLVDLengthWordSize) {
                return fail(Printf("data record %llu ends inside a block's length word", d));
            }
            const std::uint16_t word = Read16(image, at);
            at += kLVDLengthWordSize;
            const std::uint32_t length = word & kLVDBlockLengthMask;
            last = (word & kLVDLastBlockFlag) != 0;
            if (length == 0) return fail(Printf("data record %llu holds an empty block", d));
            if (length > end - at) {
                return fail(
                    Printf("block %llu of data record %llu runs past the record's end", indexInRecord, d));
            }
            // Grouping repeats the writer's rule in WriteLVDTextV2. A record's first block must be
            // one that would not have fitted the fill of the record before it, and each later
            // block must fit the fill so far.
            if (indexInRecord == 0 && d > 0 && !LVDBlockOpensDataRecord(previousFill, length)) {
                return fail(Printf("data record %llu begins with a block that fits the record before", d));
            }
            if (indexInRecord > 0 && LVDBlockOpensDataRecord(fill, length)) {
                return fail(Printf("block %llu of data record %llu should have opened a new record",
                                   indexInRecord, d));
            }
            // The block read earlier expanded short and yet this block follows it, so the error
            // names the block before this one (blocks - 1).
            if (shortSliceSeen) {
                return fail(
                    Printf("block %llu expands to less than 4095 bytes but is not the last", blocks - 1));
            }
            // With the limit set to one slice, a block can never expand past a slice.
            if (!ExpandPalmDocBlock(image.data() + at, length, kLVDSliceSize, slice)) {
                return fail(Printf("block %llu of data record %llu is not a valid compressed block",
                                   indexInRecord, d));
            }
            if (slice.size() < kLVDSliceSize) shortSliceSeen = true;
            stream.insert(stream.end(), slice.begin(), slice.end());
            at += length;
            fill += LVDStoredBlockSize(length);
            ++indexInRecord;
            ++blocks;
        }
        // The flagged last block must end exactly at the record's end.
        if (at != end) {
            return fail(Printf("data record %llu has %llu bytes after its last block", d, end - at));
        }
        // This is checked after the whole record has been read, so a record with too many blocks
        // is still walked first.
        if (indexInRecord > kLVDMaxBlocksPerRecord) {
            return fail(Printf("data record %llu holds %llu blocks, more than 128", d, indexInRecord));
        }
        previousFill = fill;
    }
    firstBlockOfRecord[dataRecords] = blocks;
    database.blockCount = blocks;

    // Entries: each locator must name where the entry begins in the stream,
    // and the entries must follow each other without a gap.
    const std::size_t firstChars = offsets[1];
    // Locators start at the first record after the first-character records.
    const std::size_t locators = offsets[1 + firstCharRecords];
    database.entries.reserve(n);
    std::size_t position = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t word = Read16(image, locators + std::size_t{kLVDLocatorSize} * i);
        const std::uint32_t offset = Read16(image, locators + std::size_t{kLVDLocatorSize} * i + 2);
        const std::uint32_t record = word >> kLVDBlockBits;
        // The low kLVDBlockBits bits give the block within its record, and the bits above them
        // give the record.
        const std::uint32_t block = word & (kLVDMaxBlocksPerRecord - 1);
        if (record >= dataRecords) {
            return fail(Printf("entry %llu names data record %llu of %llu", i, record, dataRecords));
        }
        const std::uint32_t globalBlock = firstBlockOfRecord[record] + block;
        if (globalBlock >= firstBlockOfRecord[record + 1]) {
            return fail(
                Printf("entry %llu names block %llu of data record %llu, which has fewer", i, block, record));
        }
        if (offset >= kLVDSliceSize) {
            return fail(Printf("entry %llu has offset %llu, beyond a slice", i, offset));
        }
        // Every block but the last expands to exactly one slice, so a stream position is
        // globalBlock * kLVDSliceSize + offset. With the 4095-byte slice the messages name, block
        // 2 and offset 10 give byte 8200.
        const std::size_t located = std::size_t{globalBlock} * kLVDSliceSize + offset;
        // Entries must be located in order and without gaps: each begins right where the one
        // before it ended.
        if (located != position) {
            return fail(
                Printf("entry %llu is located at stream byte %llu but begins at %llu", i, located, position));
        }
        DecodedEntry entry;
        // An entry is two NUL-terminated strings, the subject and then the text; position moves
        // past each NUL.
        for (int part = 0; part < 2; ++part) {
            std::size_t stop = position;
            while (stop < stream.size() && stream[stop] != 0) ++stop;
            if (stop == stream.size()) {
                return fail(Printf("entry %llu runs past the end of the text stream", i));
            }
            std::string& target = part == 0 ? entry.subject : entry.text;
            target.assign(reinterpret_cast<const char*>(stream.data() + position), stop - position);
            position = stop + 1;
        }
        const std::uint8_t firstChar = image[firstChars + i];
        // An empty subject is expected to have 0 in the first-character table.
        const std::uint8_t expected = entry.subject.empty() ? 0 : static_cast<std::uint8_t>(entry.subject[0]);
        if (firstChar != expected) {
            return fail(
                Printf("first-character table holds 0x%02llX for entry %llu, its subject "
                       "begins with 0x%02llX",
                       firstChar, i, expected));
        }
        database.entries.push_back(std::move(entry));
    }
    // Bytes left after the last entry belong to no entry, so they are rejected as well.
    if (position != stream.size()) {
        return fail(Printf("text stream holds %llu bytes after the last entry", stream.size() - position));
    }
    return true;
}

// Checks the header fields that DecodeLVDDatabase does not inspect against the fixed values
// required here: the name padding, the zeroed database fields and the reserved tail of the header
// record. It reads the header record's offset from the first record-list entry, so the file must
// reach 4 bytes past the database header.
bool CheckLVDWriterFixedFields(const std::vector<std::uint8_t>& image, std::string& error) {
    error.clear();
    const Fail fail{error};
    if (image.size() < kPdbHeaderSize + 4) return fail("file is shorter than a database header");
    std::size_t nameLength = 0;
    while (nameLength < 32 && image[nameLength] != 0) ++nameLength;
    // Every byte after the name's NUL, up to byte 32, must be zero.
    for (std::size_t at = nameLength; at < 32; ++at) {
        if (image[at] != 0)
            return fail(Printf("database name is followed by byte 0x%02llX at %llu", image[at], at));
    }
    struct Field {
        std::size_t at;
        std::uint32_t expected;
        bool wide;
        const char* what;
    };
    const Field fixed[] = {{32, 0, false, "database attributes"},
                           {34, 1, false, "database version"},
                           {44, 0, true, "last backup date"},
                           {48, 0, true, "modification number"},
                           {68, 0, true, "unique ID seed"}};
    for (const Field& field : fixed) {
        const std::uint32_t value = field.wide ? Read32(image, field.at) : Read16(image, field.at);
        if (value != field.expected) {
            return fail(std::string(field.what) + Printf(" is %llu, not %llu", value, field.expected));
        }
    }
    const std::size_t header = Read32(image, kPdbHeaderSize);
    // The whole header record must lie in the file before its bytes are scanned.
    if (header + kLVDHeaderRecordSize > image.size())
        return fail("header record runs past the end of the file");
    // Bytes 0-17 hold the fields DecodeLVDDatabase checks; every byte from 18 to the end of the
    // header record must be zero.
    for (std::size_t at = 18; at < kLVDHeaderRecordSize; ++at) {
        if (image[header + at] != 0) {
            return fail(Printf("header record byte %llu is 0x%02llX; the reserved area is all zero", at,
                               image[header + at]));
        }
    }
    return true;
}
