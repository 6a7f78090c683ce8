// CImportEngine: the conversion core. A reader (CSourceDocument) supplies the
// seven source operations; the engine itself supplies Import, which writes the
// handheld database by reading the source only through those operations.
//
// No operation throws. Failures are result codes (engine/result_codes.h);
// allocation failure is caught inside the engine and reported as
// kImportErrNoMemory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/platform_services.h"
#include "engine/result_codes.h"

// Capacity of the path members, terminating NUL included. A longer path is
// refused, never cut: a cut path names another file.
constexpr std::size_t kEnginePathSize = 256;
// Capacity of the database name member, terminating NUL included.
constexpr std::size_t kEngineNameSize = 32;

// Value GetText stores in the piece number when no further piece follows.
constexpr std::uint32_t kLastTextPiece = 0xFFFF;

// One subject as the writer keeps it during Import, in source order.
struct LVDSubject {
    std::uint16_t Length = 0;         // bytes before the NUL
    std::unique_ptr<char[]> Subject;  // Length + 1 bytes, NUL-terminated
};

// Where an entry begins in the written database.
struct LVDLocator {
    std::uint16_t recordAndBlock = 0;  // (data record << 7) | block index
    std::uint16_t offset = 0;          // 0..4094 inside the block's slice
};

// One compressed slice.
struct LVDDataBlock {
    std::uint16_t Length = 0;
    std::unique_ptr<std::uint8_t[]> Data;
};

// The 78-byte database header, field by field in file order (big-endian on disk).
struct PdbDatabaseHeader {
    char name[32] = {};
    std::uint16_t attributes = 0;
    std::uint16_t version = 0;
    std::uint32_t creationDate = 0;
    std::uint32_t modificationDate = 0;
    std::uint32_t lastBackupDate = 0;
    std::uint32_t modificationNumber = 0;
    std::uint32_t appInfoOffset = 0;
    std::uint32_t sortInfoOffset = 0;
    char type[4] = {};
    char creator[4] = {};
    std::uint32_t uniqueIdSeed = 0;
    std::uint32_t nextRecordList = 0;
    std::uint16_t numRecords = 0;
};

// Record 0 of the database, 402 bytes on disk.
struct PdbHeaderRecord {
    struct ReservedSlot {
        char field[16] = {};
        std::uint32_t value1 = 0;
        std::uint32_t value2 = 0;
    };
    std::uint16_t recordVersion = 0;
    std::uint16_t reserved0 = 0;
    std::uint32_t entryCount = 0;
    std::uint16_t sliceSize = 0;
    std::uint16_t maxRecordSize = 0;
    std::uint16_t layoutKind = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t sorted = 0;
    ReservedSlot slots[16];
};

class CImportEngine {
public:
    CImportEngine();
    virtual ~CImportEngine();

    CImportEngine(const CImportEngine&) = delete;
    CImportEngine& operator=(const CImportEngine&) = delete;

    // Slot order matters to nobody outside this program any more, but it is
    // kept as the reader and the writer were designed around it.
    virtual ImportResult Open(const char* path) = 0;                                               // 0
    virtual void Close() = 0;                                                                      // 1
    virtual std::int32_t GetEntryCount() = 0;                                                      // 2
    virtual std::int32_t GetMaxSubjectLength() = 0;                                                // 3
    virtual std::int32_t GetMaxTextLength() = 0;                                                   // 4
    virtual ImportResult GetSubject(std::int32_t index, char* buffer, std::int32_t capacity) = 0;  // 5
    virtual ImportResult GetText(std::int32_t index, std::uint32_t* piece, char* buffer,
                                 std::int32_t capacity) = 0;  // 6
    virtual ImportResult Import(const char* destinationPath, const char* databaseName,
                                IProgressControl* progress);  // 7
    virtual std::int32_t IsOpen();                            // 8
    virtual std::int32_t IsSorted();                          // 9

    // Desktop services used by Import. Both may stay null: no busy indication,
    // and allocation messages are then only reported through the result code.
    void SetServices(IWaitCursor* waitCursor, IUserMessages* messages);

    // Test seam for the out-of-memory paths: during each later Import, the
    // k-th allocation the writer makes (counting from 1) fails as if memory
    // had run out. 0, the default, leaves every allocation alone.
    void FailAllocationForTesting(std::uint32_t k) { iFailAllocationAt = k; }

protected:
    // Writer (Import and its helpers).
    ImportResult WriteLVDTextV2();
    std::int32_t WriteLVDTextV2GetText(std::int32_t index, char* text);
    void WriteLVDTextV2SortSubjects(std::uint32_t count, std::uint32_t* indices);
    void WriteLVDTextV2SortChain(std::uint32_t* start, std::uint32_t count, std::uint32_t gap);
    std::int32_t WriteLVDTextV2ClearTags(char* text, std::int32_t length, std::int32_t capacity);
    ImportResult WriteLVDTextV2CompressBlock(const std::uint8_t* source, std::uint8_t* output,
                                             std::uint32_t& length);
    ImportResult WriteLVDTextV2FinalizeWrite();
    // Each writes its value most significant byte first; false when any byte
    // failed to reach the stream.
    static bool WriteUInt8(std::FILE* file, std::uint8_t value);
    static bool WriteUInt16(std::FILE* file, std::uint16_t value);
    static bool WriteUInt32(std::FILE* file, std::uint32_t value);

    // Reports a failed allocation the way users of the dialog know it:
    // "<routine>: Cannot Allocate memory - '<variable>'".
    void ReportAllocationFailure(const char* routine, const char* variable);

    // Frees the tag conversion's working output. WriteLVDTextV2ClearTags
    // allocates it (capacity bytes) on the first entry that needs it, counts
    // that as one writer allocation, and reuses it for every later entry, as
    // one allocation per entry would dominate the run; call this when Import
    // releases its working memory. Safe to call at any time.
    void ReleaseWriterScratch();

    char iSourcePath[kEnginePathSize];
    char iDestinationPath[kEnginePathSize];
    char iDatabaseName[kEngineNameSize];
    std::FILE* iSourceFile = nullptr;
    std::FILE* iDestinationFile = nullptr;
    std::int32_t iOpen = 0;

    // Source header fields, filled and used by the reader alone.
    std::uint32_t iHeader[5] = {};
    std::int32_t iEntryCount = 0;
    std::uint32_t iReservedWord = 0;
    std::uint32_t iSorted = 0;

    // Writer working state; the containers hold memory only during Import.
    PdbDatabaseHeader iDatabaseHeader;
    PdbHeaderRecord iHeaderRecord;
    std::int32_t iLVDDataRecordCount = 0;
    std::vector<LVDLocator> iLVDDataHeaderArray;
    std::vector<LVDSubject> iLVDSubjectArray;
    std::uint32_t iLVDDataBlockTotalBlocks = 0;
    std::vector<LVDDataBlock> iLVDDataBlockArray;
    std::vector<std::uint32_t> iSortedSubjectIndex;
    // SubjectPrefix of every subject, made by the sort for the sort and the
    // link search; empty when it could not be made (both then compare the
    // subjects themselves).
    std::vector<std::uint64_t> iSubjectPrefixes;
    IProgressControl* iProgressControl = nullptr;

    IWaitCursor* iWaitCursor = nullptr;
    IUserMessages* iMessages = nullptr;

    std::uint32_t iFailAllocationAt = 0;  // see FailAllocationForTesting
    std::uint32_t iAllocationsMade = 0;   // by the running Import

    // Working output of WriteLVDTextV2ClearTags, kept between entries.
    std::unique_ptr<char[]> iClearTagsOutput;
    std::int32_t iClearTagsOutputSize = 0;
};

// Copies a NUL-terminated text into a fixed member of `size` bytes. Refuses
// (false, member left empty) a null text or one that does not fit.
bool CopyBoundedText(char* member, std::size_t size, const char* text);
