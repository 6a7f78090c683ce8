// Writes the finished conversion as a Palm database: header, record list,
// header record, first-character table, locators and data records, front to
// back in one pass. Every number goes out big-endian.
#include "writer/pdb_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>

#include "engine/import_engine.h"
#include "writer/allocation_seam.h"

bool CImportEngine::WriteUInt8(std::FILE* file, std::uint8_t value) {
    return std::fputc(value, file) != EOF;
}

bool CImportEngine::WriteUInt16(std::FILE* file, std::uint16_t value) {
    const bool high = std::fputc((value >> 8) & 0xFF, file) != EOF;
    const bool low = std::fputc(value & 0xFF, file) != EOF;
    return high && low;
}

bool CImportEngine::WriteUInt32(std::FILE* file, std::uint32_t value) {
    const bool high = WriteUInt16(file, static_cast<std::uint16_t>(value >> 16));
    const bool low = WriteUInt16(file, static_cast<std::uint16_t>(value & 0xFFFF));
    return high && low;
}

namespace {

bool WriteBytes(std::FILE* file, const void* bytes, std::size_t count) {
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

std::uint32_t PalmTimeNow() {
    const std::time_t now = std::time(nullptr);
    // Palm time is unsigned 32-bit and wraps in 2040 like every Palm clock.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) + kPalmEpochOffset);
}

}  // namespace

ImportResult CImportEngine::WriteLVDTextV2FinalizeWrite() {
    std::FILE* const file = iDestinationFile;
    if (file == nullptr) return kImportErrWrite;

    const std::int32_t count = GetEntryCount();
    const std::uint32_t n = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    // The tables come from the pipeline for exactly this count; anything else
    // would read past them.
    if (iLVDSubjectArray.size() < n || iLVDDataHeaderArray.size() < n ||
        iLVDDataBlockArray.size() < iLVDDataBlockTotalBlocks) {
        return kImportErrWrite;
    }
    const std::uint32_t blockCount = iLVDDataBlockTotalBlocks;

    // 1. Database header.
    PdbDatabaseHeader& header = iDatabaseHeader;
    // Only up to the NUL: the member may still hold bytes of a longer name
    // from an earlier Import behind it.
    std::memset(header.name, 0, sizeof header.name);
    std::memcpy(header.name, iDatabaseName, strnlen(iDatabaseName, sizeof header.name - 1));
    header.attributes = 0;
    header.version = 1;
    header.creationDate = PalmTimeNow();
    header.modificationDate = header.creationDate;
    header.lastBackupDate = 0;
    header.modificationNumber = 0;
    header.appInfoOffset = 0;
    header.sortInfoOffset = 0;
    std::memcpy(header.type, "LeVu", 4);
    std::memcpy(header.creator, "LVDB", 4);
    header.uniqueIdSeed = 0;
    header.nextRecordList = 0;

    // 2. Record counts. The pipeline's limits keep them far inside 16 and 32
    // bits; checked anyway so that no count or offset can wrap.
    const std::uint32_t firstCharRecords = LVDFirstCharRecordCount(n);
    const std::uint32_t locatorRecords = LVDLocatorRecordCount(n);
    const std::uint32_t dataRecords =
        iLVDDataRecordCount > 0 ? static_cast<std::uint32_t>(iLVDDataRecordCount) : 0;
    const std::uint64_t recordCount =
        1ull + firstCharRecords + locatorRecords + static_cast<std::uint64_t>(dataRecords);
    std::uint64_t fileSize =
        kPdbHeaderSize + kPdbRecordEntrySize * recordCount + kPdbGapSize + kLVDHeaderRecordSize + 5ull * n;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        fileSize += LVDStoredBlockSize(iLVDDataBlockArray[b].Length);
    }
    if (recordCount > 0xFFFF || fileSize > 0xFFFFFFFFull) return kImportErrTooLarge;
    header.numRecords = static_cast<std::uint16_t>(recordCount);

    // 3. Header, field by field.
    bool ok = WriteBytes(file, header.name, sizeof header.name) && WriteUInt16(file, header.attributes) &&
              WriteUInt16(file, header.version) && WriteUInt32(file, header.creationDate) &&
              WriteUInt32(file, header.modificationDate) && WriteUInt32(file, header.lastBackupDate) &&
              WriteUInt32(file, header.modificationNumber) && WriteUInt32(file, header.appInfoOffset) &&
              WriteUInt32(file, header.sortInfoOffset) && WriteBytes(file, header.type, 4) &&
              WriteBytes(file, header.creator, 4) && WriteUInt32(file, header.uniqueIdSeed) &&
              WriteUInt32(file, header.nextRecordList) && WriteUInt16(file, header.numRecords);
    if (!ok) return kImportErrWrite;

    // 4. Record list.
    auto writeEntry = [file](std::uint32_t offset) {
        return WriteUInt32(file, offset) && WriteUInt8(file, 0) && WriteUInt8(file, 0) &&
               WriteUInt16(file, 0);
    };
    std::uint32_t offset =
        static_cast<std::uint32_t>(kPdbHeaderSize + kPdbGapSize + kPdbRecordEntrySize * recordCount);
    if (!writeEntry(offset)) return kImportErrWrite;
    offset += kLVDHeaderRecordSize;
    for (std::uint32_t r = 0, left = n; r < firstCharRecords; ++r) {
        if (!writeEntry(offset)) return kImportErrWrite;
        const std::uint32_t size = std::min(left, kLVDFirstCharsPerRecord);
        offset += size;
        left -= size;
    }
    for (std::uint32_t r = 0, left = n; r < locatorRecords; ++r) {
        if (!writeEntry(offset)) return kImportErrWrite;
        const std::uint32_t entries = std::min(left, kLVDLocatorsPerRecord);
        offset += entries * kLVDLocatorSize;
        left -= entries;
    }
    std::uint32_t recordsWritten = 0;
    std::uint32_t fill = 0;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        const std::uint32_t length = iLVDDataBlockArray[b].Length;
        if (LVDBlockOpensDataRecord(fill, length)) {
            if (!writeEntry(offset)) return kImportErrWrite;
            ++recordsWritten;
            offset += fill;
            fill = 0;
        }
        fill += LVDStoredBlockSize(length);
    }
    if (blockCount > 0) {
        if (!writeEntry(offset)) return kImportErrWrite;
        ++recordsWritten;
    }

    // 5. The pipeline groups by the same rule, so this only fires on a fault
    // there; the header already went out with the pipeline's count.
    if (recordsWritten != dataRecords && iMessages != nullptr) {
        try {
            char message[80];
            std::snprintf(message, sizeof message, "Record Numbers not the same (%d = %d)",
                          static_cast<int>(recordsWritten), static_cast<int>(iLVDDataRecordCount));
            iMessages->ShowMessage(message);
        } catch (...) {
            // Nothing more to tell without memory.
        }
    }

    // 6. Two marker bytes between the record list and the first record.
    if (!WriteUInt8(file, kPdbGapByte) || !WriteUInt8(file, kPdbGapByte)) return kImportErrWrite;

    // 7. Header record.
    PdbHeaderRecord& record = iHeaderRecord;
    record = PdbHeaderRecord{};
    record.recordVersion = kLVDRecordVersion;
    record.reserved0 = 0;
    record.entryCount = n;
    record.sliceSize = static_cast<std::uint16_t>(kLVDSliceSize);
    record.maxRecordSize = static_cast<std::uint16_t>(kLVDMaxDataRecordSize);
    record.layoutKind = kLVDLayoutKind;
    record.reserved1 = 0;
    record.sorted = static_cast<std::uint16_t>(static_cast<std::uint32_t>(IsSorted()) & 0xFFFF);
    ok = WriteUInt16(file, record.recordVersion) && WriteUInt16(file, record.reserved0) &&
         WriteUInt32(file, record.entryCount) && WriteUInt16(file, record.sliceSize) &&
         WriteUInt16(file, record.maxRecordSize) && WriteUInt16(file, record.layoutKind) &&
         WriteUInt16(file, record.reserved1) && WriteUInt16(file, record.sorted);
    for (const PdbHeaderRecord::ReservedSlot& slot : record.slots) {
        ok = ok && WriteBytes(file, slot.field, sizeof slot.field) && WriteUInt32(file, slot.value1) &&
             WriteUInt32(file, slot.value2);
    }
    if (!ok) return kImportErrWrite;

    // 8. First-character table: the first subject byte of every entry, case
    // kept, since the handheld's index jumps by it.
    {
        std::unique_ptr<std::uint8_t[]> table;
        if (n > 0) {
            try {
                if (WriterAllocationMustFail(iAllocationsMade, iFailAllocationAt)) {
                    throw std::bad_alloc();
                }
                table.reset(new std::uint8_t[n]);
            } catch (const std::bad_alloc&) {
                ReportAllocationFailure("WriteLVDTextV2FinalizeWrite", "table");
                return kImportErrNoMemory;
            }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const char* subject = iLVDSubjectArray[i].Subject.get();
            table[i] = subject != nullptr ? static_cast<std::uint8_t>(subject[0]) : 0;
        }
        for (std::uint32_t done = 0; done < n;) {
            const std::uint32_t piece = std::min(n - done, kLVDFirstCharsPerRecord);
            if (!WriteBytes(file, table.get() + done, piece)) return kImportErrWrite;
            done += piece;
        }
    }

    // 9. The routine's one progress step.
    if (iProgressControl != nullptr) iProgressControl->HandleMessage(kProgressStepIt, 0, 0);

    // 10. Locators.
    for (std::uint32_t i = 0; i < n; ++i) {
        const LVDLocator& locator = iLVDDataHeaderArray[i];
        if (!WriteUInt16(file, locator.recordAndBlock) || !WriteUInt16(file, locator.offset)) {
            return kImportErrWrite;
        }
    }

    // 11. Data records: every block behind its length word, bit 15 on the last
    // block of each record.
    fill = 0;
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        const LVDDataBlock& block = iLVDDataBlockArray[b];
        if (block.Data == nullptr && block.Length > 0) return kImportErrWrite;
        fill += LVDStoredBlockSize(block.Length);
        const bool last =
            b + 1 == blockCount || LVDBlockOpensDataRecord(fill, iLVDDataBlockArray[b + 1].Length);
        if (last) fill = 0;
        const std::uint16_t word =
            static_cast<std::uint16_t>((block.Length & kLVDBlockLengthMask) | (last ? kLVDLastBlockFlag : 0));
        if (!WriteUInt16(file, word) || !WriteBytes(file, block.Data.get(), block.Length)) {
            return kImportErrWrite;
        }
    }
    return kImportOk;
}
