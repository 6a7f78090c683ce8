/*
 * Helpers for the reader tests. PatchWord overwrites a little-endian word of an image. TempFile
 * writes bytes to a fresh temporary file and removes it when destroyed. BuildRawCurrent assembles
 * a current-layout document from raw entry and continuation streams, using AppendBlocks for each
 * block section, and records where the parts land in a RawLayout. EntryHead builds one entry head
 * for those streams.
 */
#include "tests/reader/reader_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace readertest {

void PatchWord(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    // at() throws if the word would run past the end of the image.
    for (int k = 0; k < 4; ++k) image.at(at + k) = static_cast<std::uint8_t>(value >> (8 * k));
}

TempFile::TempFile(const std::vector<std::uint8_t>& bytes) {
    const char* folder = std::getenv("TMPDIR");
    // mkstemp replaces the trailing XXXXXX in place, so `pattern` becomes the new file's path.
    std::string pattern = std::string(folder != nullptr ? folder : "/tmp") + "/lvd_reader_test_XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop repeats until every byte is written; a
    // zero or negative return counts as failure.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("write failed");
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
    iPath = pattern;
}

TempFile::~TempFile() {
    // The result of std::remove is ignored, so a file already renamed away raises no error.
    std::remove(iPath.c_str());
}

namespace {

void AppendBlocks(ByteWriter& out, const std::vector<std::uint8_t>& stream, std::uint32_t blockSize,
                  lvtools::LvBlockEncoding encoding, std::size_t* blocksBase) {
    std::vector<std::vector<std::uint8_t>> blocks;
    // The stream is cut into blockSize chunks, the last one possibly shorter; an empty stream
    // gives no blocks.
    for (std::size_t at = 0; at < stream.size(); at += blockSize) {
        const std::size_t size = std::min<std::size_t>(blockSize, stream.size() - at);
        std::vector<std::uint8_t> packed;
        lvtools::EncodeFlagBlock(stream.data() + at, size, encoding, packed);
        blocks.push_back(std::move(packed));
    }
    out.U32(0);  // section length, patched below
    const std::size_t lengthAt = out.Size() - 4;
    // The section holds a length word, the block count and the block size, then one (offset,
    // packed size) pair per block, with offsets counted from the first packed block, then the
    // blocks themselves.
    out.U32(static_cast<std::uint32_t>(blocks.size())).U32(blockSize);
    std::uint32_t offset = 0;
    for (const auto& block : blocks) {
        out.U32(offset).U32(static_cast<std::uint32_t>(block.size()));
        offset += static_cast<std::uint32_t>(block.size());
    }
    *blocksBase = out.Size();
    for (const auto& block : blocks) out.Bytes(block);
    // The length counts every byte after its own word. For two blocks packed to 10 and 6 bytes the
    // table is (0, 10), (10, 6), and the length is 4 + 4 + 16 + 16 = 40.
    out.PatchU32(lengthAt, static_cast<std::uint32_t>(out.Size() - lengthAt - 4));
}

}  // namespace

std::vector<std::uint8_t> BuildRawCurrent(const RawCurrentDocument& document, RawLayout* layout) {
    RawLayout where;
    ByteWriter out;
    // Five header words put the kind at byte 8 and the version at byte 16. The sorted word goes at
    // 20 and the entry count at 24. The zero words at 28 and 32, which the Open cases treat as the
    // section count and the section list length, leave the document without sections, so the index
    // starts at byte 36.
    out.U32(0).U32(0).U32(lvtools::kLvKindPrimary).U32(0).U32(document.version);
    out.U32(document.sorted).U32(static_cast<std::uint32_t>(document.index.size())).U32(0).U32(0);
    where.indexOffset = out.Size();
    for (std::int32_t offset : document.index) out.U32(static_cast<std::uint32_t>(offset));
    where.entrySection = out.Size();
    AppendBlocks(out, document.entryStream, document.entryBlockSize, document.encoding,
                 &where.entryBlocksBase);
    where.contSection = out.Size();
    AppendBlocks(out, document.contStream, document.contBlockSize, document.encoding, &where.contBlocksBase);
    for (std::uint32_t k = 0; k < document.trailingBytes; ++k) out.U8(0xEE);
    if (layout != nullptr) *layout = where;
    return out.Data();
}

std::vector<std::uint8_t> EntryHead(const std::string& subject, const std::string& textHead,
                                    std::uint8_t prefix, std::uint32_t pointer) {
    ByteWriter head;
    head.U8(prefix);
    // Only bit 7 of the prefix decides whether a 4-byte little-endian pointer follows.
    // EntryHead("a", "bbbbbbbbb") with prefix 0 is 1 + 1 + 1 + 9 + 1 = 13 bytes.
    if (prefix & 0x80U) head.U32(pointer);
    head.Bytes(subject).U8(0).Bytes(textHead).U8(0);
    return head.Data();
}

}  // namespace readertest
