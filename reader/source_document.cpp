/*
 * Reads entries, each a subject and a text, from source documents in two layouts chosen by the
 * header's version word. Open reads the header; for the current layout it also loads tables of
 * compressed entry blocks and continuation blocks, while the legacy layout keeps only an entry
 * count and later seeks through a per-entry offset table. All file input goes through SeekTo and
 * ReadExact, which share one file position and a few cached read windows. The index window, the
 * current entry block and the current continuation block are cached as well, and load counters
 * record how often each was refilled. Open must succeed before GetSubject or GetText return an
 * entry.
 */
#include "reader/source_document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "reader/block_decoder.h"
#include "reader/legacy_text.h"

namespace {

// The only accepted values of header word 2; any other value makes ReadHeader answer
// kImportErrNotSourceDocument.
constexpr std::uint32_t kKindPrimary = 0x10004297;
constexpr std::uint32_t kKindAlternate = 0x100016D2;
// Version words 2000 and 2001 select the current layout; lower versions are legacy, and higher
// ones are unsupported.
constexpr std::uint32_t kFirstCurrentVersion = 2000;
constexpr std::uint32_t kLastCurrentVersion = 2001;

// Five 32-bit words. The legacy entry table follows at 28, behind the count and reserved words at
// 20 and 24; the current section list starts at 36, behind four words from 20.
constexpr std::int64_t kHeaderBytes = 20;
constexpr std::int64_t kLegacyTableOffset = 28;
constexpr std::int64_t kSectionListOffset = 36;
// A section head is three words: a leading word, the format and the body length.
constexpr std::int64_t kSectionHeadBytes = 12;
// A block section head holds the section length, the block count and the block size; each table
// entry holds an offset word and a length word.
constexpr std::int64_t kBlockSectionHeadBytes = 12;
constexpr std::int64_t kBlockTableEntryBytes = 8;

// Number of index offsets loaded by one index-window read.
constexpr std::int32_t kIndexWindowSlots = 50;
// An entry head may run past its block's end: the start of the next block is
// decoded behind it. The look-ahead reads a fixed piece of the file and
// decodes from its first part only; a zero flag byte near that part's end may
// take its literals from the rest.
constexpr std::size_t kLookAheadArea = 3000;
// A file remainder shorter than 5000 bytes is read and decoded whole, as LoadEntryBlock shows.
constexpr std::size_t kLookAheadRead = 5000;
constexpr std::size_t kLookAheadInput = 4000;

// Room the caller's text buffer keeps free behind a text that had to be cut.
constexpr std::int64_t kTextReserve = 20;
// Appended after a cut text; its length, 11, excludes the NUL.
constexpr char kTooLongMarker[] = " <TOO LONG>";
constexpr std::size_t kTooLongMarkerLength = sizeof kTooLongMarker - 1;

// Bytes 01 02 00 00 give 0x0201, that is 513.
std::uint32_t LittleEndianWord(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

// Yields an empty pointer instead of throwing when memory runs out, and each caller turns that
// into kImportErrNoMemory.
template <typename T>
std::unique_ptr<T[]> AllocateArray(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Block sizes must be positive and below the reader's limit, and the blocks
// that decompress to the full size (all but the last) must be backed by the
// file, since a block expands at most eightfold. The last block may be far
// shorter than the size, so a large size alone proves nothing.
ImportResult CheckBlockSize(std::int32_t size, std::int32_t count, std::int64_t fileSize) {
    // With size 4096 and count 3, the two full blocks need at least 2 x 512 = 1024 bytes of file.
    if (size <= 0 || size > CSourceDocument::kMaxBlockSize) return kImportErrUnsupportedFormat;
    // A single block is the last block, so it needs no backing.
    const std::int64_t fullBlocks = count > 1 ? count - 1 : 0;
    if (fullBlocks * (size / 8) > fileSize) return kImportErrRead;
    return kImportOk;
}

}  // namespace

CSourceDocument::CSourceDocument() = default;

CSourceDocument::~CSourceDocument() = default;

// Decided by the version word alone, which ReadHeader fills.
bool CSourceDocument::IsCurrentFormat() const {
    return iHeader[4] == kFirstCurrentVersion || iHeader[4] == kLastCurrentVersion;
}

// Copies the cache positions and load counters without changing them.
CSourceDocument::CacheState CSourceDocument::GetCacheState() const {
    CacheState state;
    state.indexWindowFirst = iIndexWindowFirst;
    state.currentEntryBlock = iCurrentEntryBlock;
    state.currentContBlock = iCurrentContBlock;
    state.indexWindowLoads = iIndexWindowLoads;
    state.entryBlockLoads = iEntryBlockLoads;
    state.contBlockLoads = iContBlockLoads;
    return state;
}

// ---------------------------------------------------------------------------
// The source stream

ImportResult CSourceDocument::SeekTo(std::int64_t position) {
    // Only moves the logical position; no file call happens until a read. A position equal to
    // iFileSize is allowed, and a zero-byte read there still succeeds.
    if (iSourceFile == nullptr || position < 0 || position > iFileSize) return kImportErrSeek;
    iFilePosition = position;
    return kImportOk;
}

// pread leaves the stream's own offset untouched, so only iFilePosition tracks where reads go.
// Short reads loop, EINTR retries, and a zero return (end of file) or any other error gives false.
bool CSourceDocument::ReadFileAt(std::int64_t position, std::uint8_t* destination, std::size_t count) {
    const int fd = fileno(iSourceFile);
    while (count > 0) {
        const ssize_t got = pread(fd, destination, count, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        destination += got;
        position += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Each window becomes empty, but its buffer stays allocated for reuse.
void CSourceDocument::ForgetReadWindows() {
    for (ReadWindow& window : iReadWindows) window.length = 0;
}

// Serves count bytes from iFilePosition and refuses, before copying anything, a read that would
// pass iFileSize. Each pass copies from the window that holds the position, or else refills the
// least recently used window with up to kReadWindowSize bytes starting there; a missed request of
// at least a window's size goes straight to the file. The position advances by each piece, so one
// read may span several windows.
ImportResult CSourceDocument::ReadExact(void* destination, std::size_t count) {
    if (iSourceFile == nullptr || iFilePosition < 0) return kImportErrRead;
    if (count > static_cast<std::uint64_t>(iFileSize - iFilePosition)) return kImportErrRead;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination);
    while (count > 0) {
        ReadWindow* hit = nullptr;
        // The victim matters only on a miss, and then every window has been checked; the strict
        // comparison keeps the first of equally old windows.
        ReadWindow* victim = &iReadWindows[0];
        for (ReadWindow& window : iReadWindows) {
            if (window.length > 0 && iFilePosition >= window.start &&
                iFilePosition - window.start < static_cast<std::int64_t>(window.length)) {
                hit = &window;
                break;
            }
            if (window.lastUse < victim->lastUse) victim = &window;
        }
        if (hit == nullptr && count >= kReadWindowSize) {
            // Large pieces (whole blocks, long legacy texts) go straight to the caller.
            if (!ReadFileAt(iFilePosition, out, count)) return kImportErrRead;
            iFilePosition += static_cast<std::int64_t>(count);
            return kImportOk;
        }
        if (hit == nullptr) {
            if (!victim->data) {
                victim->data = AllocateArray<std::uint8_t>(kReadWindowSize);
                if (!victim->data) return kImportErrNoMemory;
            }
            const std::size_t length = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(kReadWindowSize), iFileSize - iFilePosition));
            // Emptied before the read, so a failed read leaves no window claiming its old start.
            victim->length = 0;
            if (!ReadFileAt(iFilePosition, victim->data.get(), length)) return kImportErrRead;
            victim->start = iFilePosition;
            victim->length = length;
            hit = victim;
        }
        // The clock orders windows by last use for the victim search.
        hit->lastUse = ++iReadClock;
        const std::size_t offset = static_cast<std::size_t>(iFilePosition - hit->start);
        // A window that ends before the request does gives a partial piece, and the loop continues
        // from the next position.
        const std::size_t piece = std::min(count, hit->length - offset);
        std::memcpy(out, hit->data.get() + offset, piece);
        out += piece;
        count -= piece;
        iFilePosition += static_cast<std::int64_t>(piece);
    }
    return kImportOk;
}

// On failure value keeps what it held.
ImportResult CSourceDocument::ReadWord(std::uint32_t& value) {
    std::uint8_t bytes[4];
    const ImportResult result = ReadExact(bytes, sizeof bytes);
    if (result == kImportOk) value = LittleEndianWord(bytes);
    return result;
}

// ---------------------------------------------------------------------------
// Open, Close, header and index

ImportResult CSourceDocument::Open(const char* path) {
    try {
        // The path is copied before Close, and Close leaves iSourcePath as it is. Close also drops
        // any document already open, even when this call fails.
        const bool pathFits = CopyBoundedText(iSourcePath, sizeof iSourcePath, path);
        Close();
        // A longer path is refused rather than cut: a cut path names another file.
        if (!pathFits) return kImportErrOpenFile;
        iSourceFile = std::fopen(path, "rb");
        if (iSourceFile == nullptr) return kImportErrOpenFile;
        // Only regular files are accepted, since st_size is taken as the file's length for every
        // bound below.
        struct stat status {};
        if (fstat(fileno(iSourceFile), &status) != 0 || !S_ISREG(status.st_mode)) {
            Close();
            return kImportErrOpenFile;
        }
        iOpen = 1;
        iFileSize = static_cast<std::int64_t>(status.st_size);
        iFilePosition = 0;
        // Windows filled from a previous file must not serve this one.
        ForgetReadWindows();
        const ImportResult result = ReadHeader();
        // Nothing may be served from a half-loaded document.
        if (result != kImportOk) Close();
        return result;
    } catch (const std::bad_alloc&) {
        Close();
        return kImportErrNoMemory;
    }
}

// Tables and block buffers stay allocated; GetEntryCount and the entry calls test iOpen, so
// nothing is served from them.
void CSourceDocument::Close() {
    if (iSourceFile != nullptr) {
        std::fclose(iSourceFile);
        iSourceFile = nullptr;
    }
    iOpen = 0;
    iFilePosition = -1;
    ForgetReadWindows();
}

// Parses the header at position 0. For the legacy layout it stops after the entry count and
// reserved word; for the current layout it walks the section list, then reads both block tables
// and sizes the buffers.
ImportResult CSourceDocument::ReadHeader() {
    // Nothing of a previous document survives.
    iEntryCount = 0;
    iReservedWord = 0;
    iSorted = 0;
    iIndexWindowFirst = -1;
    iIndexWindowHeld = 0;
    iIndexWindowSize = kIndexWindowSlots;
    iCurrentEntryBlock = -1;
    iCurrentContBlock = -1;
    iEntryBlockCount = 0;
    iEntryBlockSize = 0;
    iContBlockCount = 0;
    iContBlockSize = 0;
    iIndexWindowLoads = iEntryBlockLoads = iContBlockLoads = 0;
    iAssembledTextLength = 0;
    std::memset(iHeader, 0, sizeof iHeader);

    std::uint8_t header[kHeaderBytes];
    if (ReadExact(header, sizeof header) != kImportOk) return kImportErrRead;
    // Word 2 holds the kind and word 4 the version.
    for (int word = 0; word < 5; ++word) iHeader[word] = LittleEndianWord(header + 4 * word);
    if (iHeader[2] != kKindPrimary && iHeader[2] != kKindAlternate) return kImportErrNotSourceDocument;

    std::uint32_t word = 0;
    if (iHeader[4] < kFirstCurrentVersion) {
        if (ReadWord(word) != kImportOk) return kImportErrRead;
        iEntryCount = static_cast<std::int32_t>(word);
        if (ReadWord(iReservedWord) != kImportOk) return kImportErrRead;
        iSorted = 0;
        // The entry offset table must lie within the file.
        if (iEntryCount < 0 || iEntryCount > (iFileSize - kLegacyTableOffset) / 4) return kImportErrRead;
        return kImportOk;
    }
    if (iHeader[4] > kLastCurrentVersion) return kImportErrUnsupportedFormat;

    std::uint32_t sectionCount = 0;
    std::uint32_t sectionListLength = 0;
    // Read in this order, these leave the position at 36, where the section list starts.
    if (ReadWord(iSorted) != kImportOk || ReadWord(word) != kImportOk ||
        ReadWord(sectionCount) != kImportOk || ReadWord(sectionListLength) != kImportOk) {
        return kImportErrRead;
    }
    iEntryCount = static_cast<std::int32_t>(word);
    if (iEntryCount < 0) return kImportErrRead;

    // Every section takes at least its 12-byte head, so the file bounds the count.
    if (static_cast<std::int64_t>(sectionCount) > (iFileSize - kSectionListOffset) / kSectionHeadBytes) {
        return kImportErrRead;
    }
    for (std::uint32_t section = 0; section < sectionCount; ++section) {
        std::uint32_t sectionWord = 0;
        std::uint32_t format = 0;
        std::uint32_t bodyLength = 0;
        if (ReadWord(sectionWord) != kImportOk || ReadWord(format) != kImportOk ||
            ReadWord(bodyLength) != kImportOk) {
            return kImportErrRead;
        }
        // Only format 1 is known; any other section rejects the file.
        if (format != 1) return kImportErrUnsupportedFormat;
        // SeekTo refuses a body that would end past the file.
        if (SeekTo(iFilePosition + bodyLength) != kImportOk) return kImportErrSeek;
    }

    // The walk above only checks the sections; the index starts at 36 plus the stated list length,
    // wherever the walk ended.
    iIndexOffset = kSectionListOffset + sectionListLength;
    // The index holds one 4-byte offset per entry, so an index at 100 with 10 entries puts the
    // entry section at 140.
    const std::int64_t entrySection = iIndexOffset + 4 * static_cast<std::int64_t>(iEntryCount);
    // The entry section's 12-byte head must fit in the file.
    if (entrySection > iFileSize - kBlockSectionHeadBytes) return kImportErrRead;

    iIndexWindow = AllocateArray<std::int32_t>(kIndexWindowSlots);
    if (!iIndexWindow) return kImportErrNoMemory;

    std::uint32_t entrySectionLength = 0;
    std::uint32_t blockCount = 0;
    std::uint32_t blockSize = 0;
    if (SeekTo(entrySection) != kImportOk) return kImportErrSeek;
    if (ReadWord(entrySectionLength) != kImportOk || ReadWord(blockCount) != kImportOk ||
        ReadWord(blockSize) != kImportOk) {
        return kImportErrRead;
    }
    iEntryBlockCount = static_cast<std::int32_t>(blockCount);
    iEntryBlockSize = static_cast<std::int32_t>(blockSize);
    // The section length counts from behind its own word: length 500 at 140 puts the continuation
    // section at 644.
    const std::int64_t contSection = entrySection + 4 + entrySectionLength;
    const std::int64_t entryTable = entrySection + kBlockSectionHeadBytes;
    // No blocks means no entry stream at all; a table the file cannot hold is a short read.
    if (iEntryBlockCount <= 0 || iEntryBlockCount > (iFileSize - entryTable) / kBlockTableEntryBytes) {
        return kImportErrRead;
    }
    const ImportResult sizeCheck = CheckBlockSize(iEntryBlockSize, iEntryBlockCount, iFileSize);
    if (sizeCheck != kImportOk) return sizeCheck;
    // Table offsets are relative to the first byte after the table.
    iEntryBlockBase = entryTable + kBlockTableEntryBytes * iEntryBlockCount;

    iEntryBlockTable = AllocateArray<BlockLocation>(static_cast<std::size_t>(iEntryBlockCount));
    if (!iEntryBlockTable) return kImportErrNoMemory;
    for (std::int32_t block = 0; block < iEntryBlockCount; ++block) {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        if (ReadWord(offset) != kImportOk || ReadWord(length) != kImportOk) return kImportErrRead;
        iEntryBlockTable[block] = BlockLocation{offset, length};
    }
    // Room for one whole block plus the decoded start of the next block.
    iEntryBlockBufferSize = static_cast<std::size_t>(iEntryBlockSize) + kLookAheadArea;
    iEntryBlockBuffer = AllocateArray<std::uint8_t>(iEntryBlockBufferSize);
    if (!iEntryBlockBuffer) return kImportErrNoMemory;

    std::uint32_t contSectionLength = 0;
    if (SeekTo(contSection) != kImportOk) return kImportErrSeek;
    if (ReadWord(contSectionLength) != kImportOk || ReadWord(blockCount) != kImportOk ||
        ReadWord(blockSize) != kImportOk) {
        return kImportErrRead;
    }
    iContBlockCount = static_cast<std::int32_t>(blockCount);
    iContBlockSize = static_cast<std::int32_t>(blockSize);
    const std::int64_t contTable = contSection + kBlockSectionHeadBytes;
    // Unlike entry blocks, zero continuation blocks are accepted.
    if (iContBlockCount < 0 || iContBlockCount > (iFileSize - contTable) / kBlockTableEntryBytes) {
        return kImportErrRead;
    }
    iContBlockBase = contTable + kBlockTableEntryBytes * iContBlockCount;
    std::int32_t largestBlock = iEntryBlockSize;
    if (iContBlockCount > 0) {
        // Without continuation blocks the size is never used.
        const ImportResult contSizeCheck = CheckBlockSize(iContBlockSize, iContBlockCount, iFileSize);
        if (contSizeCheck != kImportOk) return contSizeCheck;
        largestBlock = std::max(largestBlock, iContBlockSize);
        iContBlockTable = AllocateArray<BlockLocation>(static_cast<std::size_t>(iContBlockCount));
        if (!iContBlockTable) return kImportErrNoMemory;
        for (std::int32_t block = 0; block < iContBlockCount; ++block) {
            std::uint32_t offset = 0;
            std::uint32_t length = 0;
            if (ReadWord(offset) != kImportOk || ReadWord(length) != kImportOk) return kImportErrRead;
            iContBlockTable[block] = BlockLocation{offset, length};
        }
        iContBlockBuffer = AllocateArray<std::uint8_t>(static_cast<std::size_t>(iContBlockSize));
        if (!iContBlockBuffer) return kImportErrNoMemory;
    } else {
        // Tables from a previous document are dropped.
        iContBlockTable.reset();
        iContBlockBuffer.reset();
    }

    // Worst case of the compression (a flag byte per eight literals), and never
    // less than the look-ahead read.
    const std::size_t largest = static_cast<std::size_t>(largestBlock);
    // A largest block of 8192 gives 8192 / 8 + 8192 + 16 = 9232 bytes; a block of 1024 gives 1168,
    // raised to 5000.
    iPackedBufferSize = std::max(largest / 8 + largest + 16, kLookAheadRead);
    iPackedBuffer = AllocateArray<std::uint8_t>(iPackedBufferSize);
    if (!iPackedBuffer) return kImportErrNoMemory;
    return kImportOk;
}

// Makes the index window cover index: a hit costs nothing, while a miss reads up to 50 offsets
// starting at index.
ImportResult CSourceDocument::LoadIndexWindow(std::int32_t index) {
    if (iIndexWindowFirst != -1 && index >= iIndexWindowFirst &&
        index - iIndexWindowFirst < iIndexWindowHeld) {
        return kImportOk;
    }
    if (index < 0 || index >= iEntryCount || !iIndexWindow) return kImportErrRead;
    // The window starts at the entry that missed; near the index's end it
    // holds only the slots that exist.
    const std::int32_t held = std::min(iIndexWindowSize, iEntryCount - index);
    std::uint8_t raw[4 * kIndexWindowSlots];
    if (SeekTo(iIndexOffset + 4 * static_cast<std::int64_t>(index)) != kImportOk) return kImportErrSeek;
    if (ReadExact(raw, 4 * static_cast<std::size_t>(held)) != kImportOk) return kImportErrRead;
    for (std::int32_t slot = 0; slot < held; ++slot) {
        iIndexWindow[slot] = static_cast<std::int32_t>(LittleEndianWord(raw + 4 * slot));
    }
    iIndexWindowFirst = index;
    iIndexWindowHeld = held;
    ++iIndexWindowLoads;
    return kImportOk;
}

// ---------------------------------------------------------------------------
// Blocks

ImportResult CSourceDocument::ReadPackedBlock(const BlockLocation& location, std::int64_t base) {
    // A zero length, or one larger than the packed buffer, is refused, so ReadExact stays within
    // iPackedBuffer.
    if (location.length == 0 || location.length > iPackedBufferSize) return kImportErrRead;
    if (SeekTo(base + location.offset) != kImportOk) return kImportErrSeek;
    return ReadExact(iPackedBuffer.get(), location.length);
}

// Reads one block and expands it into `buffer`; a block that is malformed or
// expands past blockSize bytes is a read error.
ImportResult CSourceDocument::ExpandBlock(const BlockLocation& location, std::int64_t base,
                                          std::uint8_t* buffer, std::size_t blockSize) {
    const ImportResult readResult = ReadPackedBlock(location, base);
    if (readResult != kImportOk) return readResult;
    // Only these two stops count as failures; a block that stops otherwise keeps what was written.
    const UnpackResult unpacked =
        UnpackBlock(iPackedBuffer.get(), location.length, location.length, buffer, blockSize, false);
    if (unpacked.stop == UnpackStop::kBadDistance || unpacked.stop == UnpackStop::kOutputFull) {
        return kImportErrRead;
    }
    // A short block leaves NULs, never bytes of a previous block.
    std::memset(buffer + unpacked.written, 0, blockSize - unpacked.written);
    return kImportOk;
}

ImportResult CSourceDocument::LoadEntryBlock(std::int32_t block) {
    // The -1 test keeps the empty-cache marker from counting as a hit.
    if (block == iCurrentEntryBlock && block != -1) return kImportOk;
    if (block < 0 || block >= iEntryBlockCount) return kImportErrRead;
    // The buffer is about to change: until it holds a whole block again it holds none.
    iCurrentEntryBlock = -1;
    std::uint8_t* const buffer = iEntryBlockBuffer.get();
    const std::size_t blockSize = static_cast<std::size_t>(iEntryBlockSize);
    const ImportResult expanded = ExpandBlock(iEntryBlockTable[block], iEntryBlockBase, buffer, blockSize);
    if (expanded != kImportOk) return expanded;

    std::uint8_t* const lookAhead = buffer + blockSize;
    std::size_t lookAheadWritten = 0;
    // The last block gets no look-ahead; its area is only zeroed.
    if (block + 1 < iEntryBlockCount) {
        // Blocks lie back to back, so the next one starts where this one ended.
        // Near the file's end the look-ahead decodes what there is.
        const std::size_t available = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(kLookAheadRead), iFileSize - iFilePosition));
        if (ReadExact(iPackedBuffer.get(), available) != kImportOk) return kImportErrRead;
        lookAheadWritten = UnpackBlock(iPackedBuffer.get(), std::min(available, kLookAheadInput), available,
                                       lookAhead, kLookAheadArea, true)
                               .written;
    }
    // Unused look-ahead bytes become NULs, so a head that runs past the decoded part meets a NUL,
    // not bytes of an earlier block.
    std::memset(lookAhead + lookAheadWritten, 0, kLookAheadArea - lookAheadWritten);
    // Set only after both the block and its look-ahead succeed.
    iCurrentEntryBlock = block;
    ++iEntryBlockLoads;
    return kImportOk;
}

ImportResult CSourceDocument::LoadContBlock(std::int32_t block) {
    // Continuation blocks get no look-ahead; GetTextCurrent carries a text that has no NUL into
    // the next block itself.
    if (block == iCurrentContBlock && block != -1) return kImportOk;
    if (block < 0 || block >= iContBlockCount) return kImportErrRead;
    iCurrentContBlock = -1;
    const ImportResult expanded = ExpandBlock(iContBlockTable[block], iContBlockBase, iContBlockBuffer.get(),
                                              static_cast<std::size_t>(iContBlockSize));
    if (expanded != kImportOk) return expanded;
    iCurrentContBlock = block;
    ++iContBlockLoads;
    return kImportOk;
}

// ---------------------------------------------------------------------------
// Entries

std::int32_t CSourceDocument::GetEntryCount() {
    // Every answer is zero while the document is closed.
    return iOpen ? iEntryCount : 0;
}

std::int32_t CSourceDocument::GetMaxSubjectLength() {
    return iOpen ? kMaxSubjectLength : 0;
}

std::int32_t CSourceDocument::GetMaxTextLength() {
    return iOpen ? kMaxTextLength : 0;
}

std::int32_t CSourceDocument::IsSorted() {
    return iOpen ? static_cast<std::int32_t>(iSorted) : 0;
}

// Checks run in order, so a bad argument is reported before a closed document, and that before a
// bad index.
ImportResult CSourceDocument::CheckEntryCall(std::int32_t index, const char* buffer,
                                             std::int32_t capacity) const {
    if (buffer == nullptr || capacity < 0) return kImportErrArgument;
    if (!iOpen || iSourceFile == nullptr) return kImportErrNotOpen;
    if (index < 0 || index >= iEntryCount) return kImportErrIndexRange;
    return kImportOk;
}

ImportResult CSourceDocument::GetSubject(std::int32_t index, char* buffer, std::int32_t capacity) {
    // The buffer must hold capacity + 1 bytes: readers clamp a length to capacity and then write a
    // NUL behind it.
    if (buffer == nullptr || capacity < 0) return kImportErrArgument;
    buffer[0] = '\0';
    const ImportResult check = CheckEntryCall(index, buffer, capacity);
    if (check != kImportOk) return check;
    try {
        return IsCurrentFormat() ? GetSubjectCurrent(index, buffer, capacity)
                                 : GetSubjectLegacy(index, buffer, capacity);
    } catch (const std::bad_alloc&) {
        buffer[0] = '\0';
        return kImportErrNoMemory;
    }
}

ImportResult CSourceDocument::GetText(std::int32_t index, std::uint32_t* piece, char* buffer,
                                      std::int32_t capacity) {
    if (piece == nullptr) return kImportErrArgument;
    // The whole text comes in one piece, whatever happens below.
    *piece = kLastTextPiece;
    if (buffer == nullptr || capacity < 0) return kImportErrArgument;
    buffer[0] = '\0';
    const ImportResult check = CheckEntryCall(index, buffer, capacity);
    if (check != kImportOk) return check;
    try {
        const ImportResult result = IsCurrentFormat() ? GetTextCurrent(index, buffer, capacity)
                                                      : GetTextLegacy(index, buffer, capacity);
        // A failed read leaves an empty string, never a partial text.
        if (result != kImportOk) buffer[0] = '\0';
        return result;
    } catch (const std::bad_alloc&) {
        buffer[0] = '\0';
        return kImportErrNoMemory;
    }
}

// Maps an entry's index offset to a block and a position: offset 10000 with block size 4096 gives
// block 2, position 1808. end is the end of the buffer including the look-ahead, so a head may run
// into the next block's decoded start.
ImportResult CSourceDocument::FindEntryHead(std::int32_t index, const char** head, const char** end) {
    const ImportResult windowResult = LoadIndexWindow(index);
    if (windowResult != kImportOk) return windowResult;
    const std::int32_t offset = iIndexWindow[index - iIndexWindowFirst];
    // An offset outside the entry stream is a damaged index.
    if (offset < 0 || offset / iEntryBlockSize >= iEntryBlockCount) return kImportErrRead;
    const ImportResult blockResult = LoadEntryBlock(offset / iEntryBlockSize);
    if (blockResult != kImportOk) return blockResult;
    const char* const buffer = reinterpret_cast<const char*>(iEntryBlockBuffer.get());
    *head = buffer + offset % iEntryBlockSize;
    *end = buffer + iEntryBlockBufferSize;
    return kImportOk;
}

namespace {

// The subject begins behind the prefix byte, and behind the continuation
// pointer when bit 7 announces one. The head lies within the block's first N
// bytes, so even the pointer lies inside the buffer.
const char* SubjectStart(const char* head) {
    // Bit 7 of the prefix byte makes the start 5 bytes behind the head, leaving room for the
    // 4-byte pointer; otherwise it is 1.
    return head + ((static_cast<unsigned char>(head[0]) & 0x80U) != 0 ? 5 : 1);
}

}  // namespace

// The subject ends at its NUL and the text part in this block ends at the next NUL; both searches
// stop at the buffer's end.
ImportResult CSourceDocument::LocateEntry(std::int32_t index, const char** text, std::int32_t* textLength) {
    const char* head = nullptr;
    const char* end = nullptr;
    const ImportResult result = FindEntryHead(index, &head, &end);
    if (result != kImportOk) return result;
    const char* const subject = SubjectStart(head);
    const void* subjectEnd = std::memchr(subject, 0, static_cast<std::size_t>(end - subject));
    if (subjectEnd == nullptr) return kImportErrRead;
    const char* const textStart = static_cast<const char*>(subjectEnd) + 1;
    const void* textEnd =
        textStart < end ? std::memchr(textStart, 0, static_cast<std::size_t>(end - textStart)) : nullptr;
    if (textEnd == nullptr) return kImportErrRead;
    *text = textStart;
    *textLength = static_cast<std::int32_t>(static_cast<const char*>(textEnd) - textStart);
    return kImportOk;
}

// The pointer is the 4-byte word behind the prefix byte; the int32 cast turns a word with its top
// bit set into a negative value, which GetTextCurrent refuses.
ImportResult CSourceDocument::GetContinuationPointer(std::int32_t index, std::int64_t* pointer) {
    const char* head = nullptr;
    const char* end = nullptr;
    const ImportResult result = FindEntryHead(index, &head, &end);
    if (result != kImportOk) return result;
    *pointer = -1;
    if ((static_cast<unsigned char>(head[0]) & 0x80U) != 0) {
        *pointer =
            static_cast<std::int32_t>(LittleEndianWord(reinterpret_cast<const std::uint8_t*>(head + 1)));
    }
    return kImportOk;
}

// The buffer grows to the largest of the need, double the old size and 4096 bytes, so 10 more
// bytes on a full 4096-byte buffer give 8192. A NUL always ends the text.
ImportResult CSourceDocument::AppendAssembledText(const char* bytes, std::size_t count) {
    const std::size_t needed = iAssembledTextLength + count + 1;
    if (needed > iAssembledTextSize) {
        const std::size_t grown = std::max({needed, 2 * iAssembledTextSize, std::size_t{4096}});
        std::unique_ptr<char[]> larger = AllocateArray<char>(grown);
        if (!larger) return kImportErrNoMemory;
        // Only the bytes in use are copied.
        if (iAssembledTextLength > 0) std::memcpy(larger.get(), iAssembledText.get(), iAssembledTextLength);
        iAssembledText = std::move(larger);
        iAssembledTextSize = grown;
    }
    if (count > 0) std::memcpy(iAssembledText.get() + iAssembledTextLength, bytes, count);
    iAssembledTextLength += count;
    iAssembledText[iAssembledTextLength] = '\0';
    return kImportOk;
}

// Reads the subject from the entry head alone and clamps it to capacity.
ImportResult CSourceDocument::GetSubjectCurrent(std::int32_t index, char* buffer, std::int32_t capacity) {
    const char* head = nullptr;
    const char* end = nullptr;
    const ImportResult result = FindEntryHead(index, &head, &end);
    if (result != kImportOk) return result;
    const char* const subject = SubjectStart(head);
    const void* subjectEnd = std::memchr(subject, 0, static_cast<std::size_t>(end - subject));
    if (subjectEnd == nullptr) return kImportErrRead;
    std::size_t length = static_cast<std::size_t>(static_cast<const char*>(subjectEnd) - subject);
    length = std::min(length, static_cast<std::size_t>(capacity));
    std::memcpy(buffer, subject, length);
    buffer[length] = '\0';
    return kImportOk;
}

// Assembles the text from the head part and any continuation chain, gathering at most the caller's
// limit plus one byte.
ImportResult CSourceDocument::GetTextCurrent(std::int32_t index, char* buffer, std::int32_t capacity) {
    // What the caller can take unmarked; one byte more proves a cut, so no
    // more than that is gathered.
    const std::int64_t limit = static_cast<std::int64_t>(capacity) - kTextReserve;
    // Capacity 100 gives limit 80 and gatherLimit 81; a capacity below 20 gives gatherLimit 1.
    const std::size_t gatherLimit = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1;

    const char* text = nullptr;
    std::int32_t headLength = 0;
    ImportResult result = LocateEntry(index, &text, &headLength);
    if (result != kImportOk) return result;
    iAssembledTextLength = 0;
    result = AppendAssembledText(text, std::min(static_cast<std::size_t>(headLength), gatherLimit));
    if (result != kImportOk) return result;

    std::int64_t pointer = -1;
    // The continuation is looked up only when the head part has not already filled the gather
    // limit.
    if (iAssembledTextLength < gatherLimit) {
        result = GetContinuationPointer(index, &pointer);
        if (result != kImportOk) return result;
    }
    if (pointer != -1) {
        if (pointer < 0 || iContBlockCount <= 0) return kImportErrRead;
        // Pointer 5000 with block size 4096 gives block 1, position 904.
        std::int32_t block = static_cast<std::int32_t>(pointer / iContBlockSize);
        std::size_t position = static_cast<std::size_t>(pointer % iContBlockSize);
        const std::size_t blockSize = static_cast<std::size_t>(iContBlockSize);
        for (;;) {
            // A chain that runs past the last block never ends: a damaged document.
            if (block >= iContBlockCount) return kImportErrRead;
            result = LoadContBlock(block);
            if (result != kImportOk) return result;
            const char* const start = reinterpret_cast<const char*>(iContBlockBuffer.get()) + position;
            // A run with no NUL goes to the block's end, and the chain continues at the start of
            // the next block.
            const void* nul = std::memchr(start, 0, blockSize - position);
            const std::size_t run = nul != nullptr
                                        ? static_cast<std::size_t>(static_cast<const char*>(nul) - start)
                                        : blockSize - position;
            result = AppendAssembledText(start, std::min(run, gatherLimit - iAssembledTextLength));
            if (result != kImportOk) return result;
            // Gathering stops at the first NUL or once the limit is reached.
            if (nul != nullptr || iAssembledTextLength >= gatherLimit) break;
            ++block;
            position = 0;
        }
    }

    const std::int64_t length = static_cast<std::int64_t>(iAssembledTextLength);
    // With capacity 100 and a 300-byte text, kept is 80 and the marker ends at byte 91, which
    // fits.
    const bool cut = length > limit;
    const std::size_t kept = static_cast<std::size_t>(std::max<std::int64_t>(std::min(length, limit), 0));
    if (cut && kept + kTooLongMarkerLength > static_cast<std::size_t>(capacity)) {
        return kImportErrBufferTooSmall;
    }
    std::memcpy(buffer, iAssembledText.get(), kept);
    buffer[kept] = '\0';
    // The marker is copied with its NUL and overwrites the NUL written at kept.
    if (cut) std::memcpy(buffer + kept, kTooLongMarker, kTooLongMarkerLength + 1);
    return kImportOk;
}

// ---------------------------------------------------------------------------
// Legacy layout

ImportResult CSourceDocument::GetSubjectLegacy(std::int32_t index, char* buffer, std::int32_t capacity) {
    std::uint32_t record = 0;
    std::uint32_t subjectLength = 0;
    // Entry i's record offset sits at 28 + 4i; the record starts with the subject length word and
    // then the subject bytes.
    if (SeekTo(kLegacyTableOffset + 4 * static_cast<std::int64_t>(index)) != kImportOk) return kImportErrSeek;
    if (ReadWord(record) != kImportOk) return kImportErrRead;
    if (SeekTo(record) != kImportOk) return kImportErrSeek;
    if (ReadWord(subjectLength) != kImportOk) return kImportErrRead;
    // Only the low 16 bits count as the subject's length here.
    std::size_t length = subjectLength & 0xFFFFU;
    length = std::min(length, static_cast<std::size_t>(capacity));
    if (ReadExact(buffer, length) != kImportOk) {
        buffer[0] = '\0';
        return kImportErrRead;
    }
    buffer[length] = '\0';
    return kImportOk;
}

ImportResult CSourceDocument::FetchLegacyText(std::int32_t index, std::unique_ptr<std::uint8_t[]>& text,
                                              std::int32_t& length, std::int32_t maxLength) {
    length = 0;
    std::uint32_t record = 0;
    std::uint32_t subjectLength = 0;
    std::uint32_t textRecord = 0;
    std::uint32_t textLength = 0;
    if (SeekTo(kLegacyTableOffset + 4 * static_cast<std::int64_t>(index)) != kImportOk) return kImportErrSeek;
    if (ReadWord(record) != kImportOk) return kImportErrRead;
    if (SeekTo(record) != kImportOk) return kImportErrSeek;
    if (ReadWord(subjectLength) != kImportOk) return kImportErrRead;
    // The step to the text record uses the subject length's full 32 bits.
    if (SeekTo(static_cast<std::int64_t>(record) + 4 + subjectLength) != kImportOk) return kImportErrSeek;
    if (ReadWord(textRecord) != kImportOk) return kImportErrRead;
    if (SeekTo(textRecord) != kImportOk) return kImportErrSeek;
    if (ReadWord(textLength) != kImportOk) return kImportErrRead;
    // A length the rest of the file cannot hold is refused before any allocation.
    if (static_cast<std::int64_t>(textLength) > iFileSize - iFilePosition || textLength >= 0x7FFFFFFFU) {
        return kImportErrRead;
    }
    // maxLength is the caller's capacity; a stored text longer than that is refused before it is
    // read.
    if (static_cast<std::int64_t>(textLength) > maxLength) return kImportErrBufferTooSmall;
    // One extra byte for the NUL.
    std::unique_ptr<std::uint8_t[]> bytes = AllocateArray<std::uint8_t>(std::size_t{textLength} + 1);
    if (!bytes) return kImportErrNoMemory;
    if (ReadExact(bytes.get(), textLength) != kImportOk) return kImportErrRead;
    bytes[textLength] = 0;
    text = std::move(bytes);
    length = static_cast<std::int32_t>(textLength);
    return kImportOk;
}

ImportResult CSourceDocument::DecodeLegacyText(char* output, std::size_t outputSize,
                                               const std::uint8_t* input, std::int32_t length) {
    if (output == nullptr || input == nullptr || outputSize == 0) return kImportErrArgument;
    const std::size_t count = length > 0 ? static_cast<std::size_t>(length) : 0;
    TextDecodeStatus status = TextDecodeStatus::kComplete;
    // The version's last digit picks the decoder: 1991 copies plain bytes, 1992 and 1993 use the
    // 4-bit code, and 1990 is unsupported.
    switch (iHeader[4] % 10) {
        case 1:
            status = CopyPlainText(input, count, output, outputSize, nullptr);
            break;
        case 2:
        case 3:
            status = DecodeNibbleText(input, count, output, outputSize, nullptr);
            break;
        default:
            output[0] = '\0';
            return kImportErrUnsupportedFormat;
    }
    if (status != TextDecodeStatus::kComplete) {
        // The 4-bit code can expand a text to nearly twice its stored length.
        output[0] = '\0';
        return kImportErrBufferTooSmall;
    }
    return kImportOk;
}

ImportResult CSourceDocument::GetTextLegacy(std::int32_t index, char* buffer, std::int32_t capacity) {
    std::unique_ptr<std::uint8_t[]> raw;
    std::int32_t length = 0;
    const ImportResult fetched = FetchLegacyText(index, raw, length, capacity);
    if (fetched != kImportOk) return fetched;
    const ImportResult decoded =
        DecodeLegacyText(buffer, static_cast<std::size_t>(capacity) + 1, raw.get(), length);
    if (decoded != kImportOk) return decoded;
    // Legacy texts mark line breaks with an at sign.
    for (char* c = buffer; *c != '\0'; ++c) {
        if (*c == '@') *c = '\n';
    }
    return kImportOk;
}
