// Import and the conversion pipeline: read every subject, sort, then take
// every entry in source order, convert its tags, append it to the unpacked
// stream, cut the stream into slices, compress each into a block, group the
// blocks into data records and give each entry the locator of the block it
// begins in. The file itself is written at the end, from memory, by
// WriteLVDTextV2FinalizeWrite.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "engine/import_engine.h"
#include "writer/allocation_seam.h"
#include "writer/pdb_layout.h"

namespace {

constexpr const char* kRoutine = "WriteLVDTextV2";

// The compressor may write two bytes per slice byte (every byte escaped).
constexpr std::size_t kCompressedCapacity = 2 * std::size_t{kLVDSliceSize};

// The largest subject the 16-bit Length of a subject element can describe.
constexpr std::size_t kMaxSubjectLength = 0xFFFF;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

ImportResult CImportEngine::Import(const char* destinationPath, const char* databaseName,
                                   IProgressControl* progress) {
    if (destinationPath == nullptr || databaseName == nullptr) return kImportErrArgument;
    // A cut path names another file and a cut name is not the user's name:
    // both are refused before anything changes.
    if (std::strlen(databaseName) >= kEngineNameSize) return kImportErrArgument;
    if (std::strlen(destinationPath) >= kEnginePathSize) return kImportErrOpenFile;

    if (iWaitCursor != nullptr) iWaitCursor->BeginWaitCursor();
    CopyBoundedText(iDestinationPath, sizeof iDestinationPath, destinationPath);
    CopyBoundedText(iDatabaseName, sizeof iDatabaseName, databaseName);
    iProgressControl = progress;

    ImportResult result;
    try {
        result = WriteLVDTextV2();
    } catch (const std::bad_alloc&) {
        result = kImportErrNoMemory;
    } catch (...) {
        // A front end's progress control or message box failed; the writer
        // has already cleaned up behind itself.
        result = kImportErrWrite;
    }

    if (iWaitCursor != nullptr) iWaitCursor->EndWaitCursor();
    return result;
}

std::int32_t CImportEngine::WriteLVDTextV2GetText(std::int32_t index, char* text) {
    const std::int32_t capacity = std::max<std::int32_t>(0, GetMaxTextLength());
    const std::size_t size = static_cast<std::size_t>(capacity);
    std::uint32_t piece = 0;
    for (;;) {
        std::uint32_t number = piece;
        const ImportResult result = GetText(index, &number, text, capacity);
        text[size] = '\0';  // whatever the reader left, the string ends in the buffer
        if (result != kImportOk) {
            const std::size_t length = std::strlen(text);
            // Marks a text that could not be read; never written past the buffer.
            if (length < size) {
                text[length] = '~';
                text[length + 1] = '\0';
            }
        }
        if (number == kLastTextPiece || piece >= kLastTextPiece) break;
        ++piece;
    }
    return 0;
}

ImportResult CImportEngine::WriteLVDTextV2() {
    // 1. A stream left from an earlier call.
    if (iDestinationFile != nullptr) {
        std::fclose(iDestinationFile);
        iDestinationFile = nullptr;
    }

    // 2-3. Create or open the destination without truncating it yet: if it is
    // the very file being read (another spelling, a link), it must survive.
    const int descriptor = ::open(iDestinationPath, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) return kImportErrOpenFile;
    struct stat destination {};
    struct stat source {};
    if (::fstat(descriptor, &destination) != 0 ||
        (iSourceFile != nullptr && ::fstat(fileno(iSourceFile), &source) == 0 &&
         SameFile(source, destination)) ||
        (S_ISREG(destination.st_mode) && ::ftruncate(descriptor, 0) != 0)) {
        ::close(descriptor);
        return kImportErrOpenFile;
    }
    iDestinationFile = ::fdopen(descriptor, "wb+");
    if (iDestinationFile == nullptr) {
        ::close(descriptor);
        return kImportErrOpenFile;
    }
    // The file is written in one sequential pass: a large buffer saves calls.
    std::setvbuf(iDestinationFile, nullptr, _IOFBF, 1 << 16);

    iAllocationsMade = 0;
    const char* allocating = nullptr;
    // Counts an allocation against the test seam and names it for the
    // message, should it fail.
    auto allocation = [&](const char* variable) {
        allocating = variable;
        if (WriterAllocationMustFail(iAllocationsMade, iFailAllocationAt)) throw std::bad_alloc();
    };

    std::unique_ptr<char[]> subject;
    std::unique_ptr<char[]> text;
    std::unique_ptr<std::uint8_t[]> unpacked;
    std::unique_ptr<std::uint8_t[]> data;

    auto convert = [&]() -> ImportResult {
        // 4.
        const std::int32_t entryCount = GetEntryCount();
        const std::int32_t maxText = GetMaxTextLength();
        const std::int32_t maxSubject = GetMaxSubjectLength();
        const std::uint32_t n = entryCount > 0 ? static_cast<std::uint32_t>(entryCount) : 0;
        const std::size_t textCapacity = maxText > 0 ? static_cast<std::size_t>(maxText) : 0;
        const std::size_t subjectCapacity = maxSubject > 0 ? static_cast<std::size_t>(maxSubject) : 0;

        // 5.
        allocation("iLVDDataHeaderArray");
        iLVDDataHeaderArray.assign(n, LVDLocator{});
        allocation("iLVDSubjectArray");
        iLVDSubjectArray.clear();
        iLVDSubjectArray.resize(n);
        allocation("iSortedSubjectIndex");
        iSortedSubjectIndex.assign(n, 0);
        allocation("subject");
        subject.reset(new char[subjectCapacity + 1]);
        allocating = nullptr;

        // 6-8. Subject pass.
        for (std::uint32_t i = 0; i < n; ++i) {
            subject[0] = '\0';
            GetSubject(static_cast<std::int32_t>(i), subject.get(), maxSubject > 0 ? maxSubject : 0);
            subject[subjectCapacity] = '\0';
            const std::size_t length = std::strlen(subject.get());
            // The handheld layout stores a subject's length in 16 bits.
            if (length > kMaxSubjectLength) return kImportErrTooLarge;
            LVDSubject& element = iLVDSubjectArray[i];
            element.Length = static_cast<std::uint16_t>(length);
            allocation("iLVDSubjectArray[index].Subject");
            element.Subject.reset(new char[length + 1]);
            allocating = nullptr;
            std::memcpy(element.Subject.get(), subject.get(), length + 1);
            iSortedSubjectIndex[i] = i;
        }
        subject.reset();

        // 9.
        WriteLVDTextV2SortSubjects(n, iSortedSubjectIndex.data());
        if (iProgressControl != nullptr) iProgressControl->HandleMessage(kProgressStepIt, 0, 0);

        // 10. The block table grows as blocks are made, so it can never
        // overflow; the data record limit keeps it small anyway.
        iLVDDataBlockTotalBlocks = 0;
        allocation("iLVDDataBlockArray");
        iLVDDataBlockArray.clear();
        iLVDDataBlockArray.reserve(1024);
        allocation("text");
        text.reset(new char[textCapacity + 1]);
        // Holds the uncut tail of earlier entries (under one slice) and the
        // newest entry: subject, NUL, converted text, NUL.
        allocation("unpackeddata");
        unpacked.reset(new std::uint8_t[kLVDSliceSize - 1 + subjectCapacity + 1 + textCapacity + 1]);
        allocation("data");
        data.reset(new std::uint8_t[kCompressedCapacity]);
        allocating = nullptr;

        // 11.
        iLVDDataRecordCount = 0;
        std::uint32_t blockIndex = 0;
        std::uint32_t recordFill = 0;
        std::size_t pending = 0;

        for (std::uint32_t i = 0; i < n; ++i) {
            // 12-13.
            WriteLVDTextV2GetText(static_cast<std::int32_t>(i), text.get());
            WriteLVDTextV2ClearTags(text.get(), static_cast<std::int32_t>(std::strlen(text.get())),
                                    static_cast<std::int32_t>(textCapacity));
            text[textCapacity] = '\0';
            const std::size_t textLength = std::strlen(text.get());

            // 14-15.
            const std::size_t offset = pending;
            const LVDSubject& element = iLVDSubjectArray[i];
            std::memcpy(unpacked.get() + pending, element.Subject.get(), element.Length + 1u);
            pending += element.Length + 1u;
            std::memcpy(unpacked.get() + pending, text.get(), textLength + 1);
            pending += textLength + 1;

            // 16-17.
            if (iLVDDataRecordCount >= static_cast<std::int32_t>(kLVDMaxDataRecords) ||
                blockIndex >= kLVDMaxBlocksPerRecord) {
                return kImportErrTooLarge;
            }
            iLVDDataHeaderArray[i].recordAndBlock = static_cast<std::uint16_t>(
                LVDRecordAndBlock(static_cast<std::uint32_t>(iLVDDataRecordCount), blockIndex));
            iLVDDataHeaderArray[i].offset = static_cast<std::uint16_t>(offset);

            // 18. Cutting.
            const bool lastEntry = i + 1 == n;
            std::size_t readPosition = 0;
            bool cut = false;
            while (pending >= kLVDSliceSize || (lastEntry && pending > 0)) {
                const std::uint32_t sliceLength =
                    static_cast<std::uint32_t>(std::min<std::size_t>(pending, kLVDSliceSize));
                std::uint32_t length = sliceLength;
                const ImportResult compressed =
                    WriteLVDTextV2CompressBlock(unpacked.get() + readPosition, data.get(), length);
                if (compressed != kImportOk) return compressed;
                // A block the length word cannot describe would corrupt the file.
                if (length == 0 || length > kCompressedCapacity) return kImportErrCompress;
                readPosition += sliceLength;
                pending -= sliceLength;
                cut = true;

                allocation("iLVDDataBlockArray[iLVDDataBlockTotalBlocks]");
                iLVDDataBlockArray.emplace_back();
                LVDDataBlock& block = iLVDDataBlockArray.back();
                block.Length = static_cast<std::uint16_t>(length);
                allocation("iLVDDataBlockArray[iLVDDataBlockTotalBlocks]->Data");
                block.Data.reset(new std::uint8_t[length]);
                allocating = nullptr;
                std::memcpy(block.Data.get(), data.get(), length);
                ++iLVDDataBlockTotalBlocks;

                // Grouping.
                if (!LVDBlockOpensDataRecord(recordFill, length)) {
                    ++blockIndex;
                } else {
                    const std::uint32_t record = static_cast<std::uint32_t>(iLVDDataRecordCount);
                    // No locator can name a record beyond the 9 bits, and a
                    // record no locator names is still one the handheld must
                    // reach: refuse the document before it exists.
                    if (record + 1 >= kLVDMaxDataRecords) return kImportErrTooLarge;
                    // Entries that begin in the block just made move with it.
                    const std::uint32_t old = LVDRecordAndBlock(record, blockIndex);
                    const std::uint16_t moved = static_cast<std::uint16_t>(LVDRecordAndBlock(record + 1, 0));
                    for (std::uint32_t j = i + 1; j-- > 0 && iLVDDataHeaderArray[j].recordAndBlock == old;) {
                        iLVDDataHeaderArray[j].recordAndBlock = moved;
                    }
                    recordFill = 0;
                    blockIndex = 1;
                    ++iLVDDataRecordCount;
                }
                recordFill += LVDStoredBlockSize(length);
            }

            // 19-21.
            if (iProgressControl != nullptr) iProgressControl->HandleMessage(kProgressStepIt, 0, 0);
            if (cut) std::memmove(unpacked.get(), unpacked.get() + readPosition, pending);
            if (iProgressControl != nullptr) iProgressControl->HandleMessage(kProgressStepIt, 0, 0);
        }

        // 22.
        if (recordFill != 0) ++iLVDDataRecordCount;

        // 23.
        return WriteLVDTextV2FinalizeWrite();
    };

    ImportResult result;
    try {
        result = convert();
    } catch (const std::bad_alloc&) {
        if (allocating != nullptr) ReportAllocationFailure(kRoutine, allocating);
        result = kImportErrNoMemory;
    } catch (...) {
        result = kImportErrWrite;
    }

    // 24. Whatever the outcome, nothing of the conversion stays in memory.
    subject.reset();
    text.reset();
    unpacked.reset();
    data.reset();
    std::vector<LVDDataBlock>().swap(iLVDDataBlockArray);
    std::vector<LVDLocator>().swap(iLVDDataHeaderArray);
    std::vector<LVDSubject>().swap(iLVDSubjectArray);
    std::vector<std::uint32_t>().swap(iSortedSubjectIndex);
    std::vector<std::uint64_t>().swap(iSubjectPrefixes);
    ReleaseWriterScratch();

    // 25. Buffered bytes reach the file only now; a full disk shows here.
    const bool flushed = std::fflush(iDestinationFile) == 0 && std::ferror(iDestinationFile) == 0;
    const bool closed = std::fclose(iDestinationFile) == 0;
    iDestinationFile = nullptr;
    if (result == kImportOk && !(flushed && closed)) result = kImportErrWrite;

    // 26.
    return result;
}
