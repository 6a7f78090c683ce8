// Small helpers for the reader's tests: a little-endian byte writer for
// hand-made documents, a current-layout document assembled from raw streams,
// and temporary files that remove themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lv_builder.h"

namespace readertest {

class ByteWriter {
public:
    ByteWriter& U32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            iBytes.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    ByteWriter& U8(std::uint8_t value) {
        iBytes.push_back(value);
        return *this;
    }
    ByteWriter& Bytes(const std::string& text) {
        iBytes.insert(iBytes.end(), text.begin(), text.end());
        return *this;
    }
    ByteWriter& Bytes(const std::vector<std::uint8_t>& bytes) {
        iBytes.insert(iBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    void PatchU32(std::size_t at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) iBytes.at(at + k) = static_cast<std::uint8_t>(value >> (8 * k));
    }
    std::size_t Size() const { return iBytes.size(); }
    const std::vector<std::uint8_t>& Data() const { return iBytes; }

private:
    std::vector<std::uint8_t> iBytes;
};

// Overwrites the little-endian word at `at` of an image.
void PatchWord(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value);

// A file under the system's temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const char* Path() const { return iPath.c_str(); }

private:
    std::string iPath;
};

// A current-layout document from raw streams, for faults the builder never
// makes: the entry stream is cut into blocks of `entryBlockSize` bytes and the
// continuation stream into blocks of `contBlockSize`, each block compressed
// with `encoding`; `index` gives the head offsets as stored.
struct RawCurrentDocument {
    std::uint32_t version = 2000;
    std::uint32_t sorted = 0;
    std::vector<std::int32_t> index;
    std::vector<std::uint8_t> entryStream;
    std::vector<std::uint8_t> contStream;
    std::uint32_t entryBlockSize = 64;
    std::uint32_t contBlockSize = 16;
    lvtools::LvBlockEncoding encoding = lvtools::LvBlockEncoding::kLiteral;
    std::uint32_t trailingBytes = 0;  // 0xEE filler after the continuation blocks
};

struct RawLayout {
    std::size_t indexOffset = 0;
    std::size_t entrySection = 0;  // Q
    std::size_t contSection = 0;   // R
    std::size_t entryBlocksBase = 0;
    std::size_t contBlocksBase = 0;
};

std::vector<std::uint8_t> BuildRawCurrent(const RawCurrentDocument& document, RawLayout* layout = nullptr);

// An entry head: prefix byte, optional continuation pointer, subject, NUL, text head, NUL.
std::vector<std::uint8_t> EntryHead(const std::string& subject, const std::string& textHead,
                                    std::uint8_t prefix = 0, std::uint32_t pointer = 0);

}  // namespace readertest
