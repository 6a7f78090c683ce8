/*
 * Reads only the fixed fields of a .lv source document, by seeking to absolute offsets and taking
 * 32-bit little-endian words through WordReader. WordReader bounds every read by the file size
 * measured once at the start. ReadLvHeaderInfo checks the kind word at 8 and the version at 16.
 * Versions below 2000 take the legacy path (entry count and reserved word). Versions 2000 and 2001
 * read the current fixed part, walk the section list from 36, and follow offsets derived from the
 * section list length and entry count to the two block section headers. LvTextEncoding turns the
 * layout and the version's last digit into a description.
 */
#include "cli/lv_header.h"

#include <cstring>

namespace {

constexpr std::uint32_t kKindCurrent = 0x10004297;
constexpr std::uint32_t kKindOther = 0x100016D2;
constexpr std::uint32_t kFirstCurrentVersion = 2000;
constexpr std::uint32_t kLastCurrentVersion = 2001;
constexpr std::int64_t kHeaderSize = 20;
constexpr std::int64_t kSectionListStart = 36;
constexpr std::uint32_t kSectionHeaderSize = 12;
constexpr std::uint32_t kMaxSections = 65535;

// Reads little-endian 32-bit words at explicit offsets, each checked against
// the file size first, so a damaged count or offset only ends the reading.
class WordReader {
public:
    WordReader(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}

    // Checking `offset > size_` first keeps `size_ - offset` from wrapping around. With a 20-byte
    // file, offset 16 leaves 4 bytes and passes, while offset 17 leaves 3 and fails before any
    // seek.
    bool Read(std::int64_t offset, std::uint32_t& value, const char* field, std::string& error) {
        if (offset < 0 || static_cast<std::uint64_t>(offset) > size_ ||
            size_ - static_cast<std::uint64_t>(offset) < 4) {
            error = std::string("the ") + field + " at offset " + std::to_string(offset) +
                    " lies beyond the end of the file (" + std::to_string(size_) + " bytes)";
            return false;
        }
        unsigned char bytes[4];
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(bytes, 1, 4, file_) != 4) {
            error = std::string("cannot read the ") + field + " at offset " + std::to_string(offset);
            return false;
        }
        // Assembles the word least significant byte first, so bytes 01 02 00 00 give 0x201
        // whatever the host's byte order.
        value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
        return true;
    }

private:
    std::FILE* file_;
    std::uint64_t size_;
};

// Reinterprets the bits, so 0xFFFFFFFF becomes -1; this lets a negative entry count be caught
// later instead of looking huge.
std::int32_t AsSigned(std::uint32_t value) {
    std::int32_t result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

}  // namespace

bool IsSourceDocumentKind(std::uint32_t kind) {
    return kind == kKindCurrent || kind == kKindOther;
}

std::string LvTextEncoding(const LvHeaderInfo& info) {
    // Only legacy files depend on the version. A current-layout file is always reported as
    // compressed blocks.
    if (!info.legacy) return "compressed blocks";
    // The last decimal digit decides the encoding. For example, 1002 % 10 = 2 gives the 4-bit
    // code, and 1000 gives the "unsupported (version ends in 0)" text.
    switch (info.version % 10) {
        case 1:
            return "plain bytes";
        case 2:
        case 3:
            return "4-bit text code";
        default:
            return "unsupported (version ends in " + std::to_string(info.version % 10) + ")";
    }
}

bool ReadLvHeaderInfo(std::FILE* file, LvHeaderInfo& info, std::string& error) {
    // Resets every field, so a failure part way through leaves zeros, not values from an earlier
    // call.
    info = LvHeaderInfo{};
    if (std::fseek(file, 0, SEEK_END) != 0) {
        error = "cannot seek in the file";
        return false;
    }
    const long end = std::ftell(file);
    if (end < 0) {
        error = "cannot tell the file's size";
        return false;
    }
    info.fileSize = static_cast<std::uint64_t>(end);
    if (info.fileSize < static_cast<std::uint64_t>(kHeaderSize)) {
        error = "the file has " + std::to_string(info.fileSize) + " bytes, fewer than the 20-byte header";
        return false;
    }
    WordReader reader(file, info.fileSize);
    std::uint32_t word = 0;
    if (!reader.Read(8, info.kind, "kind identifier", error)) return false;
    if (!IsSourceDocumentKind(info.kind)) {
        error = "not a source document (kind identifier is not that of a .lv file)";
        return false;
    }
    if (!reader.Read(16, info.version, "version", error)) return false;
    // Any version below 2000 is taken as legacy without a further range check; the legacy path
    // reads only two more words.
    if (info.version < kFirstCurrentVersion) {
        info.legacy = true;
        if (!reader.Read(20, word, "entry count", error)) return false;
        info.entryCount = AsSigned(word);
        return reader.Read(24, info.reservedWord, "reserved word", error);
    }
    if (info.version > kLastCurrentVersion) {
        error = "unsupported version " + std::to_string(info.version);
        return false;
    }
    if (!reader.Read(20, info.sorted, "sorted word", error)) return false;
    if (!reader.Read(24, word, "entry count", error)) return false;
    info.entryCount = AsSigned(word);
    if (!reader.Read(28, info.sectionCount, "section count", error)) return false;
    if (!reader.Read(32, info.sectionListLength, "section list length", error)) return false;
    // The cap bounds the section walk below to 65535 iterations even when the count word is
    // damaged.
    if (info.sectionCount > kMaxSections) {
        error = "section count " + std::to_string(info.sectionCount) + " is above 65535";
        return false;
    }
    std::int64_t at = kSectionListStart;
    // Each header is 12 bytes plus its length. Only the words at +4 (format) and +8 (length) are
    // read, and each section must have format 1. `at` is used only for this check; the index
    // position below comes from the section list length instead.
    for (std::uint32_t s = 0; s < info.sectionCount; ++s) {
        std::uint32_t format = 0;
        std::uint32_t length = 0;
        if (!reader.Read(at + 4, format, "section format", error)) return false;
        if (!reader.Read(at + 8, length, "section length", error)) return false;
        if (format != 1) {
            error = "section " + std::to_string(s) + " has format " + std::to_string(format) + ", not 1";
            return false;
        }
        at += kSectionHeaderSize + static_cast<std::int64_t>(length);
    }
    if (info.entryCount < 0) {
        error = "negative entry count " + std::to_string(info.entryCount);
        return false;
    }
    // For example, a 24-byte section list and 10 entries put the index at 36 + 24 = 60 and the
    // entry block section at 60 + 4 × 10 = 100.
    info.indexOffset = kSectionListStart + static_cast<std::int64_t>(info.sectionListLength);
    info.entrySectionOffset = info.indexOffset + 4 * static_cast<std::int64_t>(info.entryCount);
    std::uint32_t sectionLength = 0;
    if (!reader.Read(info.entrySectionOffset, sectionLength, "entry block section length", error))
        return false;
    if (!reader.Read(info.entrySectionOffset + 4, word, "entry block count", error)) return false;
    info.entryBlockCount = AsSigned(word);
    if (!reader.Read(info.entrySectionOffset + 8, word, "entry block size", error)) return false;
    info.entryBlockSize = AsSigned(word);
    // The continuation section starts after the entry section's length word and its body. With a
    // section length of 40 at offset 100, that is 100 + 4 + 40 = 144.
    info.contSectionOffset = info.entrySectionOffset + 4 + static_cast<std::int64_t>(sectionLength);
    if (!reader.Read(info.contSectionOffset + 4, word, "continuation block count", error)) return false;
    info.contBlockCount = AsSigned(word);
    if (!reader.Read(info.contSectionOffset + 8, word, "continuation block size", error)) return false;
    info.contBlockSize = AsSigned(word);
    return true;
}
