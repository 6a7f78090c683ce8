// CSourceDocument: reads Lorevault source documents (".lv"), current layout
// (versions 2000 and 2001) and legacy layout (below 2000).
//
// Every .lv file is untrusted: no input makes these operations read or write
// outside their buffers, loop without end, or allocate more than the file's
// own size can justify. A malformed file gets a result code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/import_engine.h"

class CSourceDocument : public CImportEngine {
public:
    CSourceDocument();
    ~CSourceDocument() override;

    // Opens `path` (at most 255 characters; longer paths are refused, never
    // cut) and loads the header and, for the current layout, the block tables.
    // kImportErrOpenFile: no path, too long, cannot be opened, not a regular
    // file. kImportErrRead: the file ends inside a field, or a count or table
    // does not fit in the file. kImportErrNotSourceDocument: wrong kind
    // identifier. kImportErrUnsupportedFormat: version above 2001, a section
    // format other than 1, a block size of 0, below 0 or above kMaxBlockSize.
    // kImportErrSeek: a section body or the continuation section lies past the
    // end. kImportErrNoMemory. After any failure the document is closed.
    ImportResult Open(const char* path) override;
    void Close() override;
    std::int32_t GetEntryCount() override;
    std::int32_t GetMaxSubjectLength() override;
    std::int32_t GetMaxTextLength() override;
    // Both layouts check their arguments the same way: kImportErrArgument for
    // a null buffer (or piece number) or a negative capacity,
    // kImportErrNotOpen, kImportErrIndexRange; buffer[0] is NUL after any
    // failure. capacity counts the characters before the NUL; the buffer
    // holds capacity + 1 bytes.
    //
    // A subject longer than the capacity is cut to it. A current-layout text
    // longer than capacity - 20 is cut to that length and marked
    // " <TOO LONG>" (kImportErrBufferTooSmall if not even the marker fits); a
    // legacy text that does not fit gives kImportErrBufferTooSmall. Damage
    // found on the way (an index offset outside the entry stream, a block
    // that does not decode, a continuation that runs past the last block)
    // gives kImportErrRead or kImportErrSeek, never stale bytes.
    // GetText stores kLastTextPiece in *piece on every path.
    ImportResult GetSubject(std::int32_t index, char* buffer, std::int32_t capacity) override;
    ImportResult GetText(std::int32_t index, std::uint32_t* piece, char* buffer,
                         std::int32_t capacity) override;
    std::int32_t IsSorted() override;

    // Capacities the caller must offer while a document is open.
    static constexpr std::int32_t kMaxSubjectLength = 0xFFFFF;
    static constexpr std::int32_t kMaxTextLength = 1920000;

    // Largest entry or continuation block size accepted. The full blocks (all
    // but the last of a stream) must also be backed by the file: a block can
    // expand at most eightfold, so more full blocks than eight times the
    // file's length cannot describe real data.
    static constexpr std::int32_t kMaxBlockSize = 16 * 1024 * 1024;

    // What the reader holds in its caches and how often it went to the file
    // for them; for tests and diagnostics.
    struct CacheState {
        std::int32_t indexWindowFirst = -1;
        std::int32_t currentEntryBlock = -1;
        std::int32_t currentContBlock = -1;
        std::uint64_t indexWindowLoads = 0;
        std::uint64_t entryBlockLoads = 0;
        std::uint64_t contBlockLoads = 0;
    };
    CacheState GetCacheState() const;

private:
    struct BlockLocation {
        std::uint32_t offset;  // from the block base of its stream
        std::uint32_t length;  // compressed bytes
    };

    bool IsCurrentFormat() const;
    ImportResult CheckEntryCall(std::int32_t index, const char* buffer, std::int32_t capacity) const;

    ImportResult ReadHeader();
    ImportResult LoadIndexWindow(std::int32_t index);
    ImportResult LoadEntryBlock(std::int32_t block);
    ImportResult LoadContBlock(std::int32_t block);
    ImportResult ReadPackedBlock(const BlockLocation& location, std::int64_t base);
    ImportResult ExpandBlock(const BlockLocation& location, std::int64_t base, std::uint8_t* buffer,
                             std::size_t blockSize);
    ImportResult DecodeLegacyText(char* output, std::size_t outputSize, const std::uint8_t* input,
                                  std::int32_t length);

    // Current layout: finds entry `index`'s head in iEntryBlockBuffer. `head`
    // points at its prefix byte; the buffer ends at `end`.
    ImportResult FindEntryHead(std::int32_t index, const char** head, const char** end);
    ImportResult LocateEntry(std::int32_t index, const char** text, std::int32_t* textLength);
    // Stores the continuation pointer, or -1 when the entry has none.
    ImportResult GetContinuationPointer(std::int32_t index, std::int64_t* pointer);
    ImportResult AppendAssembledText(const char* bytes, std::size_t count);
    ImportResult GetSubjectCurrent(std::int32_t index, char* buffer, std::int32_t capacity);
    ImportResult GetTextCurrent(std::int32_t index, char* buffer, std::int32_t capacity);

    // Legacy layout.
    ImportResult GetSubjectLegacy(std::int32_t index, char* buffer, std::int32_t capacity);
    ImportResult GetTextLegacy(std::int32_t index, char* buffer, std::int32_t capacity);
    // Refuses with kImportErrBufferTooSmall, before allocating, a text whose
    // stored length exceeds maxLength.
    ImportResult FetchLegacyText(std::int32_t index, std::unique_ptr<std::uint8_t[]>& text,
                                 std::int32_t& length, std::int32_t maxLength);

    // The source stream; every seek is checked against the file's length.
    // Reads go through a few cached windows of the file, so the jumps between
    // index and blocks, or between the legacy table and its records, cost no
    // system call when they land on bytes read shortly before.
    ImportResult SeekTo(std::int64_t position);
    ImportResult ReadExact(void* destination, std::size_t count);
    ImportResult ReadWord(std::uint32_t& value);
    bool ReadFileAt(std::int64_t position, std::uint8_t* destination, std::size_t count);
    void ForgetReadWindows();

    struct ReadWindow {
        std::unique_ptr<std::uint8_t[]> data;
        std::int64_t start = 0;
        std::size_t length = 0;  // 0: holds nothing
        std::uint64_t lastUse = 0;
    };
    static constexpr std::size_t kReadWindowSize = 32 * 1024;
    static constexpr int kReadWindowCount = 4;
    ReadWindow iReadWindows[kReadWindowCount];
    std::uint64_t iReadClock = 0;

    std::int64_t iFileSize = 0;
    std::int64_t iFilePosition = 0;

    std::int64_t iIndexOffset = 0;
    std::int64_t iEntryBlockBase = 0;
    std::int64_t iContBlockBase = 0;
    std::int32_t iIndexWindowFirst = -1;
    std::int32_t iIndexWindowSize = 50;
    std::int32_t iIndexWindowHeld = 0;  // slots filled by the last load (fewer near the index's end)
    std::unique_ptr<std::int32_t[]> iIndexWindow;
    std::int32_t iEntryBlockSize = 0;
    std::int32_t iEntryBlockCount = 0;
    std::unique_ptr<BlockLocation[]> iEntryBlockTable;
    std::int32_t iContBlockSize = 0;
    std::int32_t iContBlockCount = 0;
    std::unique_ptr<BlockLocation[]> iContBlockTable;
    std::int32_t iCurrentEntryBlock = -1;
    std::unique_ptr<std::uint8_t[]> iEntryBlockBuffer;
    std::size_t iEntryBlockBufferSize = 0;
    std::int32_t iCurrentContBlock = -1;
    std::unique_ptr<std::uint8_t[]> iContBlockBuffer;
    std::unique_ptr<std::uint8_t[]> iPackedBuffer;
    std::size_t iPackedBufferSize = 0;
    // Reused from call to call; grows to the longest text a caller could take.
    std::unique_ptr<char[]> iAssembledText;
    std::size_t iAssembledTextSize = 0;
    std::size_t iAssembledTextLength = 0;

    std::uint64_t iIndexWindowLoads = 0;
    std::uint64_t iEntryBlockLoads = 0;
    std::uint64_t iContBlockLoads = 0;
};
