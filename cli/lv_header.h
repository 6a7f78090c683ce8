// The fixed fields of a source document (.lv) that `lvdtool info` shows,
// read straight from the file: the 20-byte header, then either the legacy
// counts or the current layout's fixed part, section list, entry index
// position and the two block section headers. Nothing of an entry is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct LvHeaderInfo {
    std::uint32_t kind = 0;
    std::uint32_t version = 0;
    bool legacy = false;
    std::int32_t entryCount = 0;
    std::uint32_t sorted = 0;        // current layout only
    std::uint32_t reservedWord = 0;  // legacy layout only
    std::uint32_t sectionCount = 0;  // current layout only, from here on
    std::uint32_t sectionListLength = 0;
    std::int64_t indexOffset = 0;
    std::int64_t entrySectionOffset = 0;
    std::int32_t entryBlockCount = 0;
    std::int32_t entryBlockSize = 0;
    std::int64_t contSectionOffset = 0;
    std::int32_t contBlockCount = 0;
    std::int32_t contBlockSize = 0;
    std::uint64_t fileSize = 0;
};

// True when the kind identifier is one of the two a source document carries.
bool IsSourceDocumentKind(std::uint32_t kind);

// The text encoding a document of this layout and version uses, in words.
std::string LvTextEncoding(const LvHeaderInfo& info);

// Reads the fields from an open file. Every read is checked against the
// file's size; on failure answers false with the first problem in `error`
// (e.g. "file ends at 12 bytes, before the 20-byte header"). Reads nothing
// beyond the fields listed above, and never allocates by a count in the file.
bool ReadLvHeaderInfo(std::FILE* file, LvHeaderInfo& info, std::string& error);
