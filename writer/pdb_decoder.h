// Reads back a database in the layout Import writes: checks its header,
// record list and records, expands every block and follows each entry's
// locator to its subject and converted text. Used by the tests and by
// `lvdtool verify` and `lvdtool dump`. Treats its input as untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedEntry {
    std::string subject;
    std::string text;  // converted text, handheld markup
};

struct DecodedDatabase {
    std::string name;
    std::string type;     // 4 characters
    std::string creator;  // 4 characters
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;  // seconds since 1904-01-01 UTC
    std::uint32_t modificationDate = 0;
    std::uint16_t recordCount = 0;
    std::uint32_t entryCount = 0;
    std::uint16_t sorted = 0;
    std::uint32_t dataRecordCount = 0;
    std::uint32_t blockCount = 0;
    std::vector<DecodedEntry> entries;  // in entry (source) order
};

// Expands one PalmDoc-compressed block. False when a token reaches outside
// the input or before the output's start, or the output would pass `limit`.
bool ExpandPalmDocBlock(const std::uint8_t* input, std::size_t length, std::size_t limit,
                        std::vector<std::uint8_t>& output);

// Decodes a whole database image. On failure answers false and puts the
// first problem found, in words, into `error`.
bool DecodeLVDDatabase(const std::vector<std::uint8_t>& image, DecodedDatabase& database, std::string& error);

// For an image DecodeLVDDatabase accepted: checks the bytes this program's
// writer always writes the same and the decoder lets pass, since the
// handheld and sync tools do not care about them (a sync may set the
// attributes or the modification number): the name's zero padding,
// attributes 0, version 1, backup date, modification number and unique ID
// seed 0, and the header record's reserved area all zero. False with the
// first difference in `error`.
bool CheckLVDWriterFixedFields(const std::vector<std::uint8_t>& image, std::string& error);
